#pragma once

#include "gallery_settings.h"
#include "page_paths.h"
#include "platform/errors.h"

#include <QByteArrayView>
#include <QStringList>
#include <functional>
#include <optional>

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

// A read that was asked to stop before it ended: nothing was read.
class ReadStopped : public platform::Error {
public:
    using Error::Error;
};

// Pages and lines beyond these are refused before they are read whole.
inline constexpr qint64 MaxPageBytes = qint64(256) << 20;
inline constexpr qint64 MaxPageLineBytes = qint64(16) << 20;

// Reads the bytes of a page that was saved at `pagePath` (which resolves its addresses). Header and footer texts
// may hold anything, edited by hand or not; every other line must be as we write it, with CR LF or LF ends; no
// byte is zero. Throws NotOurPage "NAME: line N is not part of a page that Mirevo writes", naming the first line
// that does not fit, or "NAME: line N: data-thumbnail-box takes a whole number from 1 to 4096, not VALUE.".
// Time is linear in the bytes. `stop`, when given, is asked at least once for each megabyte read, searched or
// turned into text, and for each image; once it answers true the read throws ReadStopped.
PageContents parseGalleryPage(QByteArrayView bytes, const QString& pagePath, PathStyle style = nativePathStyle(),
    const std::function<bool()>& stop = {});

// Reads the page file at `pagePath`, in pieces, refusing a page over MaxPageBytes or a line over MaxPageLineBytes as
// soon as it shows. Throws NotOurPage, ReadStopped, or platform::Error "Cannot read file "<path>". <reason>".
PageContents readGalleryPage(
    const QString& pagePath, PathStyle style = nativePathStyle(), const std::function<bool()>& stop = {});

// The image at a page's address `url` (as the page holds it, percent-encoded) for a page in `pageFolder`; nothing
// for an address that names no file of this system alone: one holding a zero byte, or, outside Windows, one of
// another host ("file://host/x"; Windows takes it as the network path "\\host\x").
std::optional<QString> imagePathFromUrl(QByteArrayView url, const QString& pageFolder, PathStyle style);

} // namespace mirevo::page
