#pragma once

#include "gallery_settings.h"
#include "page_paths.h"
#include "platform/errors.h"

#include <QByteArrayView>
#include <QStringList>

namespace mirevo::page {

// Everything a page we wrote holds: writing these again gives the same page.
struct PageContents {
    QStringList images; // full paths, in page order
    TGallerySettings settings;
    bool thumbnails = false;
    int thumbnailBox = 0; // 0: the page does not tell (written before pages recorded it, or without thumbnails)
    bool localScripts = false; // the lightbox's files in a folder beside the page

    bool operator==(const PageContents&) const = default;
};

// A file that is not a page that Mirevo writes, or that is too large to be one.
class NotOurPage : public platform::Error {
public:
    using Error::Error;
};

// Pages and lines beyond these are refused before they are read whole.
inline constexpr qint64 MaxPageBytes = qint64(256) << 20;
inline constexpr qint64 MaxPageLineBytes = qint64(16) << 20;

// Reads the bytes of a page that was saved at `pagePath` (which resolves its addresses). Header and footer texts
// may hold anything, edited by hand or not; every other line must be as we write it, with CR LF or LF ends.
// Throws NotOurPage "NAME: line N is not part of a page that Mirevo writes", naming the first line that does not
// fit.
PageContents parseGalleryPage(QByteArrayView bytes, const QString& pagePath, PathStyle style = nativePathStyle());

// Reads the page file at `pagePath`, in pieces, refusing a page over MaxPageBytes or a line over MaxPageLineBytes as
// soon as it shows. Throws NotOurPage, or platform::Error "Cannot read file "<path>". <reason>".
PageContents readGalleryPage(const QString& pagePath, PathStyle style = nativePathStyle());

// The image at a page's address `url` (as the page holds it, percent-encoded) for a page in `pageFolder`.
QString imagePathFromUrl(QByteArrayView url, const QString& pageFolder, PathStyle style);

} // namespace mirevo::page
