#pragma once

#include "decode_budget.h"
#include "decoded.h"
#include "page/thumbnail_box.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <optional>

namespace mirevo::thumbs {

inline constexpr int DefaultBox = 256;
inline constexpr int LargestBox = page::LargestThumbnailBox;

// A small picture of an image, encoded: JPEG for opaque images, PNG for those with transparency.
struct Thumbnail {
    QByteArray bytes;
    QString extension; // "jpg" or "png"
    QSize size;
};

// The picture of the image at `path` for its thumbnail: fitted into a `box` by `box` square, never enlarged, upright.
// PNGs are reduced row by row as they are read; other formats decode at a smaller scale where their
// decoder can, or whole. `budget` bounds what the decoder may allocate for the image. The file is opened and read
// without waiting (ImageFile): one that cannot be is Unreadable.
Decoded decodePicture(const QString& path, int box = DefaultBox, qint64 budget = DefaultDecodeBudget);

// The thumbnail of the image at `path`, fitting a `box` by `box` square, never enlarged, turned as its EXIF
// orientation says (browsers turn the originals, so the two agree). Decoders that can decode at a smaller
// scale do so. Empty when the image cannot be decoded; `damaged` then says whether its data was at fault, rather
// than the file (gone, unreadable) or a format no decoder here knows, and `unreadable` why the file could not be
// opened or read, in the system's words (empty when it could).
// `budget` bounds what the decoder may allocate for the image itself.
std::optional<Thumbnail> makeThumbnail(const QString& path, int box = DefaultBox, qint64 budget = DefaultDecodeBudget,
    bool* damaged = nullptr, QString* unreadable = nullptr);

} // namespace mirevo::thumbs
