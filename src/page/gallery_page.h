#pragma once

#include "gallery_settings.h"
#include "page_paths.h"

#include <QStringList>
#include <optional>

namespace mirevo::page {

// Small pictures that the page shows in place of the originals, which its links still open: the files
// `names` (one per image, in order; empty for an image that has none) in the folder `folderName` beside the page.
// A page of thumbnails also records what the page alone cannot tell, for reading it back: their `box` (when above
// 0), and, where no link names it, each original's address.
struct PageThumbnails {
    QString folderName;
    QStringList names;
    int box = 0;
};

// What a page of thumbnails records for its reader in attributes that browsers leave alone: the box on the
// gallery's block, the original's address on an image without a link.
inline constexpr char ThumbnailBoxAttribute[] = "data-thumbnail-box";
inline constexpr char OriginalAttribute[] = "data-original";

// The line right after <head> that names the page's encoding, within the first bytes where browsers look for it:
// a web server that sends no character set would otherwise have the page read in another one.
inline constexpr char CharsetLine[] = "<meta charset=\"utf-8\">";

// The lines of the gallery page for the images at `imagePaths`, in order, to be saved at `pagePath`.
QStringList BuildGalleryPage(const QStringList& imagePaths, const TGallerySettings& settings, const QString& pagePath,
    const QString& cdnHost, PathStyle style = nativePathStyle(),
    const std::optional<PageThumbnails>& thumbnails = std::nullopt);

// The same page as the file's bytes: UTF-8 without byte-order mark, every line ended by CR LF. With
// `thumbnails`, every image also loads lazily and decodes off the browser's main thread. With `scriptsFolder`,
// a Popup page loads the lightbox's files from that folder beside it instead of from `cdnHost`.
QByteArray buildGalleryPageBytes(const QStringList& imagePaths, const TGallerySettings& settings,
    const QString& pagePath, const QString& cdnHost, PathStyle style = nativePathStyle(),
    const std::optional<PageThumbnails>& thumbnails = std::nullopt,
    const std::optional<QString>& scriptsFolder = std::nullopt);

// What Create says when there is nothing to put on a page, and when some images will not show.
inline constexpr char NoImageText[] = "No image added!";
inline constexpr char TiffWarningText[]
    = "Modern browsers like Chrome and Firefox no longer support displaying TIFF images!";

// Whether any of the images is a TIFF, which browsers no longer show: its extension, from the last ".",
// is ".tif" or ".tiff" in any letter case.
bool ContainsTiff(const QStringList& imagePaths);

// Writes the page as platform::writeWholeFile does: an existing page is replaced only once every byte is on
// disk; a pipe that nobody reads fails at once unless `waitForReader` is set. Throws platform::Error
// "Cannot create file "<path>". <reason>".
void writeGalleryPage(const QString& pagePath, const QByteArray& bytes, bool waitForReader = true);

} // namespace mirevo::page
