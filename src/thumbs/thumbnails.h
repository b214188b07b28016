#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

namespace mirevo::thumbs {

inline constexpr int DefaultBox = 256;

// A small picture of an image, encoded: JPEG for opaque images, PNG for those with transparency.
struct Thumbnail {
    QByteArray bytes;
    QString extension; // "jpg" or "png"
    QSize size;
};

// The thumbnail of the image at `path`, fitting a `box` by `box` square, never enlarged, turned as its EXIF
// orientation says (browsers turn the originals, so the two agree). Decoders that can decode at a smaller
// scale do so. Empty when the image cannot be decoded.
std::optional<Thumbnail> makeThumbnail(const QString& path, int box = DefaultBox);

// The folder of a page's thumbnails: "gallery.html" -> "gallery-thumbs", beside it.
QString thumbnailFolderFor(const QString& pagePath);

// The file name of an image's thumbnail without its extension: a hash of what makes it change, the image's
// absolute path, size and modification time, and the box.
QString thumbnailKey(const QString& absolutePath, int box);

struct MakeOptions {
    int box = DefaultBox;
    int threads = 0; // 0: one per core
    std::function<void(qsizetype done, qsizetype total)> progress; // on the calling thread, as the count grows
    const std::atomic<bool>* stop = nullptr; // set from anywhere: no further thumbnail is started
};

struct MadeThumbnails {
    QStringList names; // per image, in list order: the file in the folder, or empty where there is none
    bool stopped = false;
};

// Makes the thumbnails of `images` in `folder`, reusing those already there, on a pool of threads that each
// hold one decoded image at a time. Throws platform::Error when a thumbnail cannot be written.
MadeThumbnails makeThumbnails(const QStringList& images, const QString& folder, const MakeOptions& options = {});

// Removes the thumbnails in `folder` that `kept` does not name; other files there are never touched.
void removeStaleThumbnails(const QString& folder, const QStringList& kept);

} // namespace mirevo::thumbs
