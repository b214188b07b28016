#pragma once

#include <QString>
#include <QStringList>

namespace mirevo::thumbs {

// The box for a page whose thumbnails are `height` by `width` (CSS): twice the larger when both are in pixels,
// so that they stay sharp on screens of double density, from DefaultBox to LargestBox; DefaultBox otherwise.
int defaultBoxFor(const QString& height, const QString& width);

// What a page that is opened again says of its thumbnails: their box (0 when it had none, or did not tell) and
// the thumbnail height and width it was made for.
struct PageBox {
    int box = 0;
    QString height;
    QString width;
};

// The box for the thumbnails of a page `height` by `width` (CSS), for the window and the command line alike:
// `chosen` when one was asked for (above 0); the opened page's while its height and width are unchanged, so that
// a box once chosen for it stays; otherwise defaultBoxFor, so that thumbnails of a new size are sharp at it.
int thumbnailBoxFor(const QString& height, const QString& width, const PageBox& page = {}, int chosen = 0);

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

// Removes the thumbnails in `folder` that `kept` does not name; other files there are never touched.
void removeStaleThumbnails(const QString& folder, const QStringList& kept);

} // namespace mirevo::thumbs
