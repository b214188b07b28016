#pragma once

#include <QByteArrayView>
#include <QSize>
#include <functional>
#include <optional>

namespace mirevo::imagelist {

// Reads up to `length` bytes at `offset` into `out`; gives how many it read (fewer at the end of the file,
// -1 on a read error).
using ReadAt = std::function<qint64(qint64 offset, char* out, qint64 length)>;

// The pixel size written in the header of a BMP, GIF, PNG, JPEG, TIFF or WebP image, whatever its name,
// read from the first bytes of the file (a JPEG's segments and a TIFF's first directory may need a few
// more reads). Nothing when the bytes are none of these or the header is damaged.
std::optional<QSize> readHeaderSize(const ReadAt& readAt);
std::optional<QSize> readHeaderSize(QByteArrayView bytes);

} // namespace mirevo::imagelist
