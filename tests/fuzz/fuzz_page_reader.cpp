// The page reader takes whatever bytes a file that claims to be a page holds. What it reads must write a page
// that it reads again, and writing that once more must give the same bytes; and it never steers the program: no
// zero byte in what it gives, every image's path from a root, a square of thumbnails that a run would take.
#include "page/gallery_page.h"
#include "page/page_reader.h"
#include "page/thumbnail_box.h"

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray written(const mirevo::page::PageContents& contents, const QString& pagePath)
{
    using namespace mirevo::page;
    std::optional<PageThumbnails> thumbnails;
    if (contents.thumbnails)
        thumbnails = PageThumbnails { QStringLiteral("p-thumbs"), {}, contents.thumbnailBox };
    return buildGalleryPageBytes(contents.images, contents.settings, pagePath, QStringLiteral("cdn.example"),
        PathStyle::Posix, thumbnails, contents.localScripts ? std::optional(QStringLiteral("p-files")) : std::nullopt);
}

void checkSteersNothing(const mirevo::page::PageContents& contents, bool windows)
{
    using namespace mirevo::page;
    const TGallerySettings& s = contents.settings;
    for (const QString* text : { &s.BackgroundColor, &s.HeaderText, &s.FooterText, &s.ThumbnailHeight,
             &s.ThumbnailWidth, &s.Margin, &s.Border })
        if (text->contains(QChar(0)))
            std::abort();
    for (const QString& image : contents.images) {
        const bool rooted = windows
            ? image.startsWith(u'\\') || (image.size() > 2 && image[1] == u':' && image[2] == u'\\')
            : image.startsWith(u'/');
        if (image.contains(QChar(0)) || !rooted)
            std::abort();
    }
    if (contents.thumbnailBox < 0 || contents.thumbnailBox > LargestThumbnailBox)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace mirevo::page;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        checkSteersNothing(parseGalleryPage(bytes, QStringLiteral("C:\\w\\site\\p.html"), PathStyle::Windows), true);
    } catch (const NotOurPage&) {
    }
    const QString pagePath = QStringLiteral("/w/site/p.html");
    PageContents contents;
    try {
        contents = parseGalleryPage(bytes, pagePath, PathStyle::Posix);
    } catch (const NotOurPage&) {
        return 0;
    }
    checkSteersNothing(contents, false);
    const QByteArray once = written(contents, pagePath);
    try {
        if (written(parseGalleryPage(once, pagePath, PathStyle::Posix), pagePath) != once)
            std::abort();
    } catch (const NotOurPage&) {
        std::abort(); // a page we wrote
    }
    return 0;
}
