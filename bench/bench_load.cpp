// Times loading a folder tree into the image list (scan, header sizes, rows) against a plain walk that opens
// every image and reads its first 4 KiB, warm and with the files evicted from the page cache, and checks
// every size against the corpus manifest. Beside them, the header reads alone: to the size, as the list reads
// them, and on to what a decoder's budget needs (a JPEG's first scan), as a thumbnail reads them.
//
//   bench_load CORPUS_DIR [RUNS] [THREADS] [profile|drop]
//
// With "profile", only the warm folder load runs, RUNS times, for a profiler to watch. With "drop" (as root),
// a cold run starts from the whole page cache dropped, folders and file records too; otherwise only the files'
// pages are evicted.

#include "imagelist/folder_scan.h"
#include "imagelist/image_header.h"
#include "imagelist/image_rows_model.h"
#include "imagelist/rows_from_files.h"
#include "platform/read_only_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QLoggingCategory>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace mirevo::imagelist;

namespace {

QStringList scan(const QString& root)
{
    QStringList files;
    ScanFolder(root, files);
    return files;
}

bool dropAll = false;

void evict(const QStringList& files)
{
    if (dropAll) {
        ::sync();
        QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
        if (drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2)
            return;
        std::fprintf(stderr, "cannot drop the page cache; evicting the files only\n");
        dropAll = false;
    }
    for (const QString& f : files) {
        const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

// Runs body(i) for every index on `threads` threads.
void parallelFor(qsizetype count, int threads, const std::function<void(qsizetype)>& body)
{
    std::atomic<qsizetype> next { 0 };
    std::vector<std::jthread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (qsizetype i; (i = next.fetch_add(1)) < count;)
                body(i);
        });
    }
}

std::atomic<quint64> sink { 0 };

void walk(const QString& root, int threads)
{
    const QStringList files = scan(root);
    parallelFor(files.size(), threads, [&](qsizetype i) {
        char buffer[4096];
        const int fd = ::open(QFile::encodeName(files[i]).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        sink += quint64(::read(fd, buffer, sizeof buffer));
        ::close(fd);
    });
}

// The header reads of the list's probe alone, to the depth given, over the same files.
void headers(const QString& root, int threads, HeaderDepth depth)
{
    const QStringList files = scan(root);
    parallelFor(files.size(), threads, [&](qsizetype i) {
        mirevo::platform::ReadOnlyFile file(files[i]);
        if (!file.isOpen())
            return;
        const auto header = readHeader(
            [&file](qint64 offset, char* out, qint64 length) { return file.readAt(offset, out, length); }, depth);
        sink += header ? quint64(header->size.width()) : 0;
    });
}

void qtReader(const QString& root, int threads)
{
    const QStringList files = scan(root);
    parallelFor(files.size(), threads, [&](qsizetype i) { sink += quint64(QImageReader(files[i]).size().width()); });
}

ImageRowsModel* lastModel = nullptr;

void load(const QString& root, int threads)
{
    delete lastModel;
    lastModel = new ImageRowsModel;
    AddHooks hooks;
    hooks.probeThreads = threads;
    addImages(*lastModel, scan(root), hooks);
}

// The median seconds of each job, run by turns in every round, so that a busy machine weighs on all alike.
std::vector<double> medianSeconds(
    int runs, bool cold, const QStringList& files, const std::vector<std::function<void()>>& jobs)
{
    std::vector<std::vector<double>> times(jobs.size());
    if (!cold) {
        for (const auto& job : jobs)
            job(); // warm the cache
    }
    for (int r = 0; r < runs; ++r) {
        for (size_t j = 0; j < jobs.size(); ++j) {
            if (cold)
                evict(files);
            QElapsedTimer timer;
            timer.start();
            jobs[j]();
            times[j].push_back(double(timer.nsecsElapsed()) / 1e9);
        }
    }
    std::vector<double> medians;
    for (auto& t : times) {
        std::sort(t.begin(), t.end());
        medians.push_back(t[t.size() / 2]);
    }
    return medians;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Broken files in the corpus would fill the output with the decoders' complaints.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_load CORPUS_DIR [RUNS] [THREADS] [profile|drop]\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 8;

    QHash<QString, QSize> manifest;
    QFile manifestFile(root + QStringLiteral("/manifest.tsv"));
    if (!manifestFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no manifest in %s\n", argv[1]);
        return 2;
    }
    QTextStream in(&manifestFile);
    while (!in.atEnd()) {
        const QStringList cells = in.readLine().split(u'\t');
        if (cells.size() == 3)
            manifest.insert(
                root + u'/' + cells[0], cells[1] == u"-" ? QSize() : QSize(cells[1].toInt(), cells[2].toInt()));
    }
    dropAll = argc > 4 && qstrcmp(argv[4], "drop") == 0;
    if (argc > 4 && qstrcmp(argv[4], "profile") == 0) {
        for (int r = 0; r < runs; ++r)
            load(root, threads);
        delete lastModel;
        return 0;
    }

    const QStringList files = scan(root);
    std::printf("corpus %s: %lld image files, %d runs, median\n", argv[1], qlonglong(files.size()), runs);

    struct Row {
        const char* name;
        std::function<void()> job;
    };
    const Row rows[] = {
        { "4 KiB walk, 1 thread", [&] { walk(root, 1); } },
        { "4 KiB walk, N threads", [&] { walk(root, threads); } },
        { "QImageReader size, 1 thread", [&] { qtReader(root, 1); } },
        { "folder load, 1 thread", [&] { load(root, 1); } },
        { "folder load, N threads", [&] { load(root, threads); } },
        { "headers to the size, N", [&] { headers(root, threads, HeaderDepth::Size); } },
        { "headers to the scan, N", [&] { headers(root, threads, HeaderDepth::Decoding); } },
    };
    std::printf(
        "N = %d\n%-30s %14s %12s %14s %12s\n", threads, "", "warm us/file", "files/s", "cold us/file", "files/s");
    std::vector<std::function<void()>> jobs;
    for (const Row& row : rows)
        jobs.push_back(row.job);
    double results[std::size(rows)][2];
    for (int cold = 0; cold < 2; ++cold) {
        const std::vector<double> medians = medianSeconds(runs, cold, files, jobs);
        for (size_t i = 0; i < std::size(rows); ++i)
            results[i][cold] = medians[i];
    }
    for (size_t i = 0; i < std::size(rows); ++i) {
        const double n = double(files.size());
        std::printf("%-30s %14.2f %12.0f %14.2f %12.0f\n", rows[i].name, results[i][0] / n * 1e6, n / results[i][0],
            results[i][1] / n * 1e6, n / results[i][1]);
    }
    std::printf("warm: load N / walk 1 = %.2f, load N / walk N = %.2f, QImageReader 1 / load 1 = %.2f\n",
        results[4][0] / results[0][0], results[4][0] / results[1][0], results[2][0] / results[3][0]);
    std::printf("cold%s: load N / walk N = %.2f, load 1 / walk 1 = %.2f\n", dropAll ? " (page cache dropped)" : "",
        results[4][1] / results[1][1], results[3][1] / results[0][1]);
    std::printf("headers to the scan / to the size, N threads: warm %.2f, cold %.2f\n", results[6][0] / results[5][0],
        results[6][1] / results[5][1]);
    std::printf("goal: load N / walk N at most 1.25, warm %s, cold %s\n",
        results[4][0] / results[1][0] <= 1.25 ? "met" : "missed",
        results[4][1] / results[1][1] <= 1.25 ? "met" : "missed");

    int wrong = 0;
    for (const ImageRow& row : lastModel->rows()) {
        const auto expected = manifest.find(row.path);
        const QSize got = row.width < 0 ? QSize() : QSize(row.width, row.height);
        if (expected == manifest.end() || *expected != got) {
            if (++wrong <= 5)
                std::printf("wrong size: %s %dx%d\n", qPrintable(row.path), row.width, row.height);
        }
    }
    std::printf("sizes: %lld rows, %d wrong, %lld in the manifest\n", qlonglong(lastModel->rowCount()), wrong,
        qlonglong(manifest.size()));

    // Memory of 100,000 rows beyond their path texts, which the rows share with the scan's list.
    QStringList paths;
    for (int i = 0; i < 100000; ++i)
        paths << QStringLiteral("/photos/set%1/IMG_%2.jpg").arg(i / 1000).arg(i, 6, 10, QLatin1Char('0'));
    malloc_trim(0);
    const auto heap = [] {
        const auto m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    const size_t before = heap();
    {
        ImageRowsModel model;
        {
            QList<ImageRow> batch;
            for (const QString& p : paths)
                batch.append({ p, 4000, 3000 });
            model.appendRows(batch);
        }
        const size_t after = heap();
        std::printf("memory: %.1f bytes a row beyond the path text (100,000 rows)\n",
            (double(after) - double(before)) / double(paths.size()));
    }
    delete lastModel;
    return wrong == 0 ? 0 : 1;
}
