// Times the list's pictures of a list of images, as the image list asks for them all at once, against the page's
// thumbnail maker on the same images, box and number of threads. One measurement per process, so that the peak
// memory printed is that of the measurement alone.
//
//   bench_pictures make DIR COUNT              writes COUNT photos (every fifth a PNG) and DIR/list.txt
//   bench_pictures cache LIST WORKERS BOX      prints: seconds, seconds to the first picture, peak KiB
//   bench_pictures thumbs LIST OUT_DIR THREADS BOX   prints: seconds, peak KiB
//
// LIST has one image path per line.

#include "bench_support.h"
#include "thumbs/picture_cache.h"
#include "thumbs/thumbnails.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using mirevo::bench::readList;

long peakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A photo's mix of smooth areas and grain, so that its file is of a camera's size and decoding it costs what a
// photo costs.
QImage photo(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 state = seed * 2654435761u + 1;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    };
    const int r0 = int(next()), g0 = int(next()), b0 = int(next());
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grain = int(next() % 48) - 24;
            const int r = (r0 + x * 255 / size.width() + grain) & 255;
            const int g = (g0 + y * 255 / size.height() + grain) & 255;
            const int b = (b0 + (x + y) * 128 / (size.width() + size.height()) + grain) & 255;
            line[x] = qRgb(r, g, b);
        }
    }
    return image;
}

int make(const QString& dir, int count)
{
    if (!QDir().mkpath(dir))
        qFatal("cannot create %s", qPrintable(dir));
    std::atomic<int> next = 0;
    std::vector<std::jthread> workers;
    for (int t = 0; t < 2; ++t) {
        workers.emplace_back([&] {
            for (int i = next++; i < count; i = next++) {
                const bool png = i % 5 == 4;
                const QString path = QDir(dir).filePath(QStringLiteral("photo-%1.%2")
                                                            .arg(i, 4, 10, QLatin1Char('0'))
                                                            .arg(QLatin1String(png ? "png" : "jpg")));
                QImageWriter writer(path, png ? "png" : "jpeg");
                writer.setQuality(90);
                if (!writer.write(photo(png ? QSize(1600, 1200) : QSize(4000, 3000), quint32(i))))
                    qFatal("cannot write %s", qPrintable(path));
            }
        });
    }
    workers.clear();
    QFile list(QDir(dir).filePath(QStringLiteral("list.txt")));
    if (!list.open(QIODevice::WriteOnly))
        qFatal("cannot write the list");
    for (int i = 0; i < count; ++i)
        list.write(QDir(dir)
                       .absoluteFilePath(QStringLiteral("photo-%1.%2")
                                             .arg(i, 4, 10, QLatin1Char('0'))
                                             .arg(QLatin1String(i % 5 == 4 ? "png" : "jpg")))
                       .toUtf8()
            + '\n');
    return 0;
}

int cache(QCoreApplication& app, const QStringList& images, int workers, int box)
{
    using namespace mirevo::thumbs;
    DecodeBudget budget(DefaultDecodeBudget);
    PictureCache::Options options;
    options.workers = workers;
    PictureCache pictures(budget, options);
    QList<PictureKey> keys;
    for (const QString& path : images)
        keys.append(PictureKey { path, QSize(box, box) });
    qsizetype arrived = 0;
    qsizetype none = 0;
    double first = -1;
    QElapsedTimer timer;
    QObject::connect(&pictures, &PictureCache::pictureReady, &app, [&](const QString& path, QSize size) {
        if (first < 0)
            first = timer.nsecsElapsed() / 1e9;
        if (pictures.state(path, size) == PictureState::None)
            ++none;
        if (++arrived == keys.size())
            app.quit();
    });
    timer.start();
    pictures.setWanted(keys);
    app.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (none > 0)
        qFatal("%lld images without a picture", qlonglong(none));
    std::printf("%.4f %.4f %ld\n", seconds, first, peakKiB());
    return 0;
}

int thumbnails(const QStringList& images, const QString& out, int threads, int box)
{
    QElapsedTimer timer;
    timer.start();
    mirevo::thumbs::MakeOptions options;
    options.threads = threads;
    options.box = box;
    const auto made = mirevo::thumbs::makeThumbnails(images, out, options);
    if (made.names.contains(QString()))
        qFatal("an image without a thumbnail");
    std::printf("%.4f %ld\n", timer.nsecsElapsed() / 1e9, peakKiB());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == u"make")
        return make(args[2], args[3].toInt());
    if (args.size() == 5 && args[1] == u"cache")
        return cache(app, readList(args[2]), args[3].toInt(), args[4].toInt());
    if (args.size() == 6 && args[1] == u"thumbs")
        return thumbnails(readList(args[2]), args[3], args[4].toInt(), args[5].toInt());
    std::fprintf(
        stderr, "usage: bench_pictures make DIR COUNT | cache LIST WORKERS BOX | thumbs LIST OUT_DIR THREADS BOX\n");
    return 2;
}
