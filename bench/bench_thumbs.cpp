// Times the thumbnail maker on a list of images, and the floor it stands on: decoding every JPEG of the list
// at an eighth of its size and nothing else, on the same number of threads. One measurement per process, so
// that the peak memory printed is that of the measurement alone.
//
//   bench_thumbs ours LIST OUTPUT_DIR THREADS BOX
//   bench_thumbs floor LIST THREADS
//
// LIST has one image path per line. Prints the seconds taken and the peak resident memory in KiB.

#include "bench_support.h"
#include "thumbs/thumbnails.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>

#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using mirevo::bench::readList;

// What the decoder alone costs: the smallest decode a JPEG allows, with no turning, scaling or encoding.
void decodeEighths(const QStringList& images, int threads)
{
    std::atomic<qsizetype> next = 0;
    std::atomic<qsizetype> decoded = 0;
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (qsizetype i = next++; i < images.size(); i = next++) {
                if (!images[i].endsWith(QLatin1String(".jpg")))
                    continue;
                QImageReader reader(images[i]);
                reader.setAutoTransform(false);
                const QSize size = reader.size();
                reader.setScaledSize(QSize((size.width() + 7) / 8, (size.height() + 7) / 8));
                if (!reader.read().isNull())
                    ++decoded;
            }
        });
    }
    workers.clear();
    if (decoded == 0)
        qFatal("no JPEG decoded");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool ours = args.size() == 6 && args[1] == u"ours";
    const bool floor = args.size() == 4 && args[1] == u"floor";
    if (!ours && !floor) {
        std::fprintf(stderr, "usage: bench_thumbs ours LIST OUTPUT_DIR THREADS BOX | floor LIST THREADS\n");
        return 2;
    }
    const QStringList images = readList(args[2]);
    QElapsedTimer timer;
    timer.start();
    if (ours) {
        mirevo::thumbs::MakeOptions options;
        options.threads = args[4].toInt();
        options.box = args[5].toInt();
        const auto made = mirevo::thumbs::makeThumbnails(images, args[3], options);
        if (made.names.contains(QString()))
            qFatal("an image without a thumbnail");
    } else {
        decodeEighths(images, args[3].toInt());
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.4f %ld\n", seconds, usage.ru_maxrss);
    return 0;
}
