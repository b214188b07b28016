// The page reader takes whatever bytes a file that claims to be a page holds. What it reads must write a page
// that it reads again, and writing that once more must give the same bytes.
#include "page/gallery_page.h"
#include "page/page_reader.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace mirevo::page;
    const QString pagePath = QStringLiteral("/w/site/p.html");
    PageContents contents;
    try {
        contents = parseGalleryPage(
            QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), pagePath, PathStyle::Posix);
    } catch (const NotOurPage&) {
        return 0;
    }
    const QByteArray once = written(contents, pagePath);
    try {
        if (written(parseGalleryPage(once, pagePath, PathStyle::Posix), pagePath) != once)
            std::abort();
    } catch (const NotOurPage&) {
        std::abort(); // a page we wrote
    }
    return 0;
}
