// Times building and writing a gallery page for 100,000 images against writing the same number of bytes with
// one buffered write.
//
//   bench_page [RUNS]

#include "bench_support.h"
#include "page/gallery_page.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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
    const QString pagePath = QStringLiteral("/home/ünïcode user/Sites/Fotos 2026/gallery.html");
    QStringList images;
    for (int i = 0; i < 100000; ++i) {
        images << QStringLiteral("/home/ünïcode user/Bilder/%1/Urlaub in Köln — Tag %2/写真 IMG_%3 #%4.jpg")
                      .arg(2000 + i / 5000)
                      .arg(i / 100)
                      .arg(i, 6, 10, QLatin1Char('0'))
                      .arg(i % 7);
    }
    page::TGallerySettings settings;
    settings.FooterText = page::defaultFooterText(QStringLiteral("www.zelmora.example"), QStringLiteral("Mirevo"));

    const QString pageFile = dir.filePath(QStringLiteral("page.html"));
    qsizetype pageSize = 0;
    const double ours = medianMs(runs, [&] {
        // The page's own path decides the addresses; the bytes go to a scratch file.
        const QByteArray bytes
            = page::buildGalleryPageBytes(images, settings, pagePath, QStringLiteral("cdnjs.cloudflare.com"));
        page::writeGalleryPage(pageFile, bytes);
        pageSize = bytes.size();
    });
    const QByteArray same(pageSize, 'x');
    const QString plainFile = dir.filePath(QStringLiteral("plain.html"));
    const double plain = medianMs(runs, [&] {
        QFile file(plainFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(same) != same.size())
            std::abort();
    });
    const double buildOnly = medianMs(runs, [&] {
        const QByteArray bytes
            = page::buildGalleryPageBytes(images, settings, pagePath, QStringLiteral("cdnjs.cloudflare.com"));
        if (bytes.size() != pageSize)
            std::abort();
    });
    // The page's writer replaces the file only once the new one is safely on the disk.
    const double safeWrite = medianMs(runs, [&] { page::writeGalleryPage(plainFile, same); });
    std::printf("page of 100,000 images, %.1f MB, %d runs, median\n", double(pageSize) / 1e6, runs);
    std::printf("build and write the page        %10.1f ms\n", ours);
    std::printf("  build only                    %10.1f ms\n", buildOnly);
    std::printf("  write only (temporary, sync)  %10.1f ms\n", safeWrite);
    std::printf("one buffered write              %10.1f ms\n", plain);
    std::printf("ratio, build and write / plain  %10.2f\n", ours / plain);
    std::printf("ratio, (build + plain) / plain  %10.2f\n", (buildOnly + plain) / plain);
    return 0;
}
