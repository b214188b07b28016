// Times the thumbnail maker on a list of images, and the floor it stands on: decoding every JPEG of the list
// at an eighth of its size and nothing else, on the same number of threads. One measurement per process, so
// that the peak memory printed is that of the measurement alone.
//
//   bench_thumbs ours LIST OUTPUT_DIR THREADS BOX
//   bench_thumbs floor LIST THREADS
//
// LIST has one image path per line. Prints the seconds taken and the peak resident memory in KiB.

#include "bench_floor.h"
#include "bench_support.h"
#include "thumbs/thumbnails.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <sys/resource.h>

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
    const QStringList images = mirevo::bench::readList(args[2]);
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
        mirevo::bench::decodeEighths(images, args[3].toInt());
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.4f %ld\n", seconds, usage.ru_maxrss);
    return 0;
}
