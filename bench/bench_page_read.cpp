// Times opening a page of 10,000 images and writing it again, as "Open Page..." and a run of
// mirevo-page --from PAGE --output PAGE do, and checks that the page comes back byte for byte.
//
//   bench_page_read [RUNS]

#include "bench_support.h"
#include "page/gallery_page.h"
#include "page/page_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace mirevo;

namespace {

using bench::medianMs;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    QTemporaryDir dir;
    const QString pagePath = dir.filePath(QStringLiteral("gallery.html"));
    QStringList images;
    for (int i = 0; i < 10000; ++i) {
        images << QStringLiteral("/home/ünïcode user/Bilder/%1/Urlaub in Köln — Tag %2/写真 IMG_%3 #%4.jpg")
                      .arg(2000 + i / 5000)
                      .arg(i / 100)
                      .arg(i, 6, 10, QLatin1Char('0'))
                      .arg(i % 7);
    }
    page::TGallerySettings settings;
    settings.FooterText = page::defaultFooterText(QStringLiteral("www.zelmora.example"), QStringLiteral("Mirevo"));
    const QString cdn = QStringLiteral("cdnjs.cloudflare.com");
    const QByteArray original = page::buildGalleryPageBytes(images, settings, pagePath, cdn);
    page::writeGalleryPage(pagePath, original);

    page::PageContents read;
    const double readOnly = medianMs(runs, [&] { read = page::readGalleryPage(pagePath); });
    const double both = medianMs(runs, [&] {
        const page::PageContents contents = page::readGalleryPage(pagePath);
        page::writeGalleryPage(
            pagePath, page::buildGalleryPageBytes(contents.images, contents.settings, pagePath, cdn));
    });
    if (read.images != images || page::buildGalleryPageBytes(read.images, read.settings, pagePath, cdn) != original) {
        std::fprintf(stderr, "the page did not come back as it was\n");
        return 1;
    }
    std::printf("page of 10,000 images, %.1f MB, %d runs, median\n", double(original.size()) / 1e6, runs);
    std::printf("open the page                   %10.1f ms\n", readOnly);
    std::printf("open it and write it again      %10.1f ms\n", both);
    return 0;
}
