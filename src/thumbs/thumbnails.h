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
inline constexpr int LargestBox = 4096;

// The box for a page whose thumbnails are `height` by `width` (CSS): twice the larger when both are in pixels,
// so that they stay sharp on screens of double density, from DefaultBox to LargestBox; DefaultBox otherwise.
int defaultBoxFor(const QString& height, const QString& width);
// What the decoders of one run may hold at once, whatever the images claim to be.
inline constexpr qint64 DefaultDecodeBudget = qint64(1) << 30;

// A small picture of an image, encoded: JPEG for opaque images, PNG for those with transparency.
struct Thumbnail {
    QByteArray bytes;
    QString extension; // "jpg" or "png"
    QSize size;
};

// The thumbnail of the image at `path`, fitting a `box` by `box` square, never enlarged, turned as its EXIF
// orientation says (browsers turn the originals, so the two agree). Decoders that can decode at a smaller
// scale do so. Empty when the image cannot be decoded.
// `budget` bounds what the decoder may allocate for the image itself.
std::optional<Thumbnail> makeThumbnail(const QString& path, int box = DefaultBox, qint64 budget = DefaultDecodeBudget);

// What decoding the image at `path` for a thumbnail will hold in memory at most, told from its header before
// any decoder runs. `bytes` is -1 when the header says nothing of it: the decode then takes the whole budget.
struct DecodeCost {
    QSize size; // as the header gives it; empty when unknown
    qint64 bytes = -1;
    bool unreadable = false; // the file cannot be opened
    bool damaged = false; // the header claims more than the file's data can hold
};
DecodeCost decodeCost(const QString& path, int box = DefaultBox);

// "PATH: too large to make a thumbnail (46000 x 46000)"
QString tooLargeMessage(const QString& path, QSize size);
// "PATH: damaged image data, no thumbnail"
QString damagedMessage(const QString& path);

// The folder of a page's thumbnails, beside it: "gallery.html" -> "gallery-thumbs"; a page of any other name
// gets its whole name and ".thumbs" ("gallery.htm" -> "gallery.htm.thumbs"), so that two pages never share one.
QString thumbnailFolderFor(const QString& pagePath);

// Creates the folder and its parents where missing. Throws platform::Error.
void createThumbnailFolder(const QString& folder);

// Removes the temporary files of thumbnails whose writing was cut short (a run that was killed); only while no
// other run writes in the folder.
void removeUnfinishedThumbnails(const QString& folder);

// The file name of an image's thumbnail without its extension: a hash of what makes it change, the image's
// absolute path, size and modification time, and the box.
QString thumbnailKey(const QString& absolutePath, int box);

struct MakeOptions {
    int box = DefaultBox;
    int threads = 0; // 0: one per core
    std::function<void(qsizetype done, qsizetype total)> progress; // on the calling thread, as the count grows
    const std::atomic<bool>* stop = nullptr; // set from anywhere: no further thumbnail is started
    qint64 decodeBudget = DefaultDecodeBudget; // shared by all workers; a larger image alone is refused
};

struct TooLarge {
    qsizetype index; // in the list of images
    QSize size;
};

struct Damaged {
    qsizetype index; // in the list of images
};

struct MadeThumbnails {
    QStringList names; // per image, in list order: the file in the folder, or empty where there is none
    QList<TooLarge> tooLarge; // in list order: images whose decoding would not fit the budget
    QList<Damaged> damaged; // in list order: images that could be read but not decoded
    bool stopped = false;
};

// Makes the thumbnails of `images` in `folder`, reusing those already there, on a pool of threads that each
// hold one decoded image at a time. Throws platform::Error when a thumbnail cannot be written.
MadeThumbnails makeThumbnails(const QStringList& images, const QString& folder, const MakeOptions& options = {});

// Removes the thumbnails in `folder` that `kept` does not name; other files there are never touched.
void removeStaleThumbnails(const QString& folder, const QStringList& kept);

} // namespace mirevo::thumbs
