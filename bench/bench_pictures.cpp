// Times the list's pictures of a list of images, as the image list asks for them all at once, against the page's
// thumbnail maker on the same images, box and number of threads; and the first screen of a list just filled, as
// the list asks for it. One measurement per process, so that the peak memory printed is that of the measurement
// alone.
//
//   bench_pictures make DIR COUNT [SIZE]       writes COUNT photos and DIR/list.txt (see make())
//   bench_pictures cache LIST WORKERS BOX      prints: seconds, seconds to the first picture, peak KiB
//   bench_pictures thumbs LIST OUT_DIR THREADS BOX   prints: seconds, peak KiB
//   bench_pictures screen LIST ROWS BOX RUNS   prints medians: ms until the first ROWS have their pictures, ms
//                                              to decode those at 1/8 on two threads, CPU ms until then
//
// LIST has one image path per line; SIZE is WIDTHxHEIGHT; BOX is WIDTHxHEIGHT or one side of a square.

#include "bench_floor.h"
#include "bench_support.h"
#include "thumbs/picture_cache.h"
#include "thumbs/thumbnails.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSet>

#include <atomic>
#include <cstdio>
#include <optional>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using mirevo::bench::readList;
using namespace mirevo::thumbs;

QSize parseSize(const QString& text)
{
    const QStringList sides = text.split(u'x');
    const QSize size(sides.value(0).toInt(), sides.value(sides.size() - 1).toInt());
    if (sides.size() > 2 || size.isEmpty())
        qFatal("not a size: %s", qPrintable(text));
    return size;
}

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
            const int grain = int(next() % 20) - 10;
            const int r = (r0 + x * 255 / size.width() + grain) & 255;
            const int g = (g0 + y * 255 / size.height() + grain) & 255;
            const int b = (b0 + (x + y) * 128 / (size.width() + size.height()) + grain) & 255;
            line[x] = qRgb(r, g, b);
        }
    }
    return image;
}

// COUNT photos of `size`; without one, as a camera's card with screenshots among the photos: 4000x3000 JPEGs and
// every fifth a 1600x1200 PNG.
int make(const QString& dir, int count, std::optional<QSize> size)
{
    if (!QDir().mkpath(dir))
        qFatal("cannot create %s", qPrintable(dir));
    const auto name = [&](int i) {
        const bool png = !size && i % 5 == 4;
        return QDir(dir).absoluteFilePath(
            QStringLiteral("photo-%1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(QLatin1String(png ? "png" : "jpg")));
    };
    std::atomic<int> next = 0;
    std::vector<std::jthread> workers;
    for (int t = 0; t < 2; ++t) {
        workers.emplace_back([&] {
            for (int i = next++; i < count; i = next++) {
                const bool png = !size && i % 5 == 4;
                QImageWriter writer(name(i), png ? "png" : "jpeg");
                writer.setQuality(90);
                if (!writer.write(photo(size.value_or(png ? QSize(1600, 1200) : QSize(4000, 3000)), quint32(i))))
                    qFatal("cannot write %s", qPrintable(name(i)));
            }
        });
    }
    workers.clear();
    QFile list(QDir(dir).filePath(QStringLiteral("list.txt")));
    if (!list.open(QIODevice::WriteOnly))
        qFatal("cannot write the list");
    for (int i = 0; i < count; ++i)
        list.write(name(i).toUtf8() + '\n');
    return 0;
}

int cache(QCoreApplication& app, const QStringList& images, int workers, QSize box)
{
    DecodeBudget budget(DefaultDecodeBudget);
    PictureCache::Options options;
    options.workers = workers;
    PictureCache pictures(budget, options);
    QList<PictureKey> keys;
    for (const QString& path : images)
        keys.append(PictureKey { path, box });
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
    MakeOptions options;
    options.threads = threads;
    options.box = box;
    const auto made = makeThumbnails(images, out, options);
    if (made.names.contains(QString()))
        qFatal("an image without a thumbnail");
    std::printf("%.4f %ld\n", timer.nsecsElapsed() / 1e9, peakKiB());
    return 0;
}

double cpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// A list just filled: the rows in view and as many below asked at once, as the list asks when its rows arrive,
// of a cache made as the window makes it; each run takes the next images, so that none finds what another made.
// After each, the floor on the same rows in view, so that a busy machine shows in both.
int screen(QCoreApplication& app, const QStringList& images, int rows, QSize box, int runs)
{
    std::vector<double> times;
    std::vector<double> cpu;
    std::vector<double> floors;
    for (int run = 0; run <= runs; ++run) { // the first warms up
        QList<PictureKey> keys;
        for (int i = run * 2 * rows; i < (run + 1) * 2 * rows; ++i)
            keys.append(PictureKey { images.value(i % images.size()), box });
        const QSet<PictureKey> inView(keys.begin(), keys.begin() + rows);
        QElapsedTimer timer;
        double ms = 0;
        double cpuTaken = 0;
        const double cpuBefore = cpuMs();
        {
            DecodeBudget budget(DefaultDecodeBudget);
            PictureCache pictures(budget);
            qsizetype shown = 0;
            QObject::connect(&pictures, &PictureCache::pictureReady, &app, [&](const QString& path, QSize size) {
                if (pictures.state(path, size) == PictureState::None)
                    qFatal("no picture of %s", qPrintable(path));
                if (inView.contains(PictureKey { path, size }) && ++shown == rows) {
                    ms = timer.nsecsElapsed() / 1e6;
                    cpuTaken = cpuMs() - cpuBefore;
                    app.quit();
                }
            });
            timer.start();
            pictures.setWanted(keys);
            app.exec();
        } // so that the floor runs alone: of the rows below, only the decodes in progress are finished
        QStringList floor;
        for (const PictureKey& key : inView)
            floor << key.path;
        timer.start();
        mirevo::bench::decodeEighths(floor, 2);
        if (run > 0) {
            times.push_back(ms);
            cpu.push_back(cpuTaken);
            floors.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    using mirevo::bench::median;
    std::printf("%.1f %.1f %.1f\n", median(times), median(floors), median(cpu));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == u"make")
        return make(args[2], args[3].toInt(), std::nullopt);
    if (args.size() == 5 && args[1] == u"make")
        return make(args[2], args[3].toInt(), parseSize(args[4]));
    if (args.size() == 5 && args[1] == u"cache")
        return cache(app, readList(args[2]), args[3].toInt(), parseSize(args[4]));
    if (args.size() == 6 && args[1] == u"thumbs")
        return thumbnails(readList(args[2]), args[3], args[4].toInt(), args[5].toInt());
    if (args.size() == 6 && args[1] == u"screen")
        return screen(app, readList(args[2]), args[3].toInt(), parseSize(args[4]), args[5].toInt());
    std::fprintf(stderr,
        "usage: bench_pictures make DIR COUNT [SIZE] | cache LIST WORKERS BOX | thumbs LIST OUT_DIR THREADS BOX | "
        "screen LIST ROWS BOX RUNS\n");
    return 2;
}
