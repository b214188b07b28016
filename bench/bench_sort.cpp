// The sorts and the history of the image list:
//  - Sort by Date Taken over a folder of camera JPEGs with the page cache dropped (root only; otherwise warm),
//    against reading the first 64 KiB of every file with as many threads, in the same run;
//  - Undo and Redo of each kind of step on 100,000 rows shown in a table view, as in the window.
//
//   bench_sort CORPUS [FILES] [RUNS]
// CORPUS is made on the first run: FILES (10,000) JPEGs of about 200 KB, each with a camera's EXIF block (a
// 24 KB maker note before the date's text, as cameras write them) and its own date.

#include "bench_support.h"
#include "imagelist/image_rows_model.h"
#include "imagelist/row_sort.h"
#include "imagelist/rows_history.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTableView>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <numeric>
#include <thread>
#include <unistd.h>

using namespace mirevo::imagelist;

namespace {

// Two benchmarks run in turn. sortBench has makeCorpus write the files if needed, then sets
// sortedOrder against readHeads, which only reads, so the ratio shows what the sort costs beyond
// the reading. historyBench applies each kind of step through one RowsHistory and times its undo
// and the redo after it. The corpus files are built from the inside out: put writes little-endian
// numbers, cameraExif lays out the block with them, and makeCorpus wraps that block in a JPEG
// segment.
void put(QByteArray& out, quint32 value, int width)
{
    for (int i = 0; i < width; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A little-endian EXIF block: IFD0 with Make and the EXIF pointer; the EXIF IFD with a maker note and the dates.
QByteArray cameraExif(const QByteArray& date)
{
    // The explicit length keeps the closing zero, which EXIF counts as part of a text: 8 letters
    // and the zero make 9.
    const QByteArray make("BenchCam\0", 9);
    const QByteArray note(24 * 1024, 'n');
    const QByteArray taken = date + '\0';
    const QByteArray offset("+02:00\0", 7);
    QByteArray out("II");
    put(out, 42, 2);
    put(out, 8, 4);
    // A directory is a 2-byte entry count, 12 bytes an entry and a 4-byte link to the next
    // directory. IFD0 takes 30 bytes from offset 8, the EXIF IFD 42 bytes from 38, so the values
    // start at 80.
    const quint32 ifd0 = 8, ifd0Size = 2 + 2 * 12 + 4;
    const quint32 exif = ifd0 + ifd0Size, exifSize = 2 + 3 * 12 + 4;
    quint32 values = exif + exifSize;
    put(out, 2, 2);
    // Each entry is tag, type, count, and then the value or, if it is longer than four bytes, its
    // offset from the start of the block.
    put(out, 0x010F, 2), put(out, 2, 2), put(out, quint32(make.size()), 4), put(out, values, 4);
    // A single 32-bit number fits in the entry itself, so this one holds the EXIF IFD's offset,
    // 38.
    put(out, 0x8769, 2), put(out, 4, 2), put(out, 1, 4), put(out, exif, 4);
    put(out, 0, 4);
    // The offsets are settled before any value is written. For a 19-character date: make at 80,
    // note at 90, date at 24666, time offset at 24687. Each extra 1 matches a zero byte appended
    // below, so the two must change together.
    const quint32 makeAt = values;
    values += quint32(make.size()) + 1;
    const quint32 noteAt = values;
    values += quint32(note.size());
    const quint32 takenAt = values;
    values += quint32(taken.size()) + 1;
    const quint32 offsetAt = values;
    put(out, 3, 2);
    // Entries stand in ascending tag order, as TIFF requires, although the note's data lies before
    // the date's text.
    put(out, 0x9003, 2), put(out, 2, 2), put(out, quint32(taken.size()), 4), put(out, takenAt, 4);
    put(out, 0x9011, 2), put(out, 2, 2), put(out, quint32(offset.size()), 4), put(out, offsetAt, 4);
    put(out, 0x927C, 2), put(out, 7, 2), put(out, quint32(note.size()), 4), put(out, noteAt, 4);
    put(out, 0, 4);
    // If an entry is added without enlarging the sizes above, every value offset would point to
    // the wrong place.
    Q_ASSERT(quint32(out.size()) == makeAt);
    out.append(make + '\0' + note + taken + '\0' + offset);
    return out;
}

// The picture is encoded once and shared by all the files; only the EXIF block differs. The fixed
// seed repeats the same dates whenever the corpus is made again.
void makeCorpus(const QString& dir, int files)
{
    QDir().mkpath(dir);
    QImage image(1024, 768, QImage::Format_RGB32);
    QPainter painter(&image);
    QRandomGenerator random(3);
    for (int i = 0; i < 400; ++i)
        painter.fillRect(random.bounded(1024), random.bounded(768), 60, 40, QColor::fromRgb(random.generate()));
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpg", 90);
    for (int i = 0; i < files; ++i) {
        // A random second within 20 days, so the order by name is not the order by date. Two files
        // may draw the same second.
        const QDateTime when
            = QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC).addSecs(qint64(random.bounded(86400 * 20)));
        const QByteArray block
            = QByteArray("Exif\0\0", 6) + cameraExif(when.toString("yyyy:MM:dd HH:mm:ss").toLatin1());
        QByteArray segment("\xFF\xE1", 2);
        // The segment length is big-endian even though the block is little-endian, and it counts
        // its own two bytes but not the marker. A block of 24,700 bytes gives 24,702, well under
        // the 65,535 that two bytes can hold.
        segment.append(char((block.size() + 2) >> 8)).append(char((block.size() + 2) & 0xFF));
        QFile out(QStringLiteral("%1/DSC_%2.JPG").arg(dir).arg(i, 5, 10, QChar(u'0')));
        // The first two bytes are the JPEG's start marker; the EXIF segment has to follow it,
        // ahead of the rest.
        if (!out.open(QIODevice::WriteOnly) || out.write(jpeg.first(2) + segment + block + jpeg.sliced(2)) < 0)
            qFatal("cannot write the corpus");
    }
}

// The sync comes first because the kernel drops only clean pages: a corpus just written would
// otherwise stay cached.
bool dropCaches()
{
    ::sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    return drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2;
}

using mirevo::bench::median;

// The floor: the first 64 KiB of every file, on `threads` threads.
void readHeads(const QStringList& paths, int threads)
{
    // The shared counter gives each file to one thread, and a thread that finishes early takes
    // more. Each thread stops at the first index past the list.
    std::atomic<qsizetype> next { 0 };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            std::vector<char> buffer(64 * 1024);
            for (qsizetype i; (i = next.fetch_add(1)) < paths.size();) {
                const int fd = ::open(QFile::encodeName(paths[i]).constData(), O_RDONLY);
                if (fd >= 0) {
                    if (::pread(fd, buffer.data(), buffer.size(), 0) < 0)
                        std::perror("pread");
                    ::close(fd);
                }
            }
        });
    // Joining makes the caller's time cover all the reading, and keeps the counter and paths alive
    // while threads use them.
    for (auto& w : workers)
        w.join();
}

void sortBench(const QString& corpus, int files, int runs)
{
    // Files are written in ascending order, so the last one stands for the whole set. A making cut
    // short, or a larger FILES, starts it again.
    if (!QFile::exists(QStringLiteral("%1/DSC_%2.JPG").arg(corpus).arg(files - 1, 5, 10, QChar(u'0'))))
        makeCorpus(corpus, files);
    QStringList paths;
    QList<ImageRow> rows;
    for (int i = 0; i < files; ++i) {
        paths.append(QStringLiteral("%1/DSC_%2.JPG").arg(corpus).arg(i, 5, 10, QChar(u'0')));
        rows.append({ paths.last(), 1024, 768 });
    }
    const SortHooks hooks;
    for (bool cold : { true, false }) {
        if (cold && !dropCaches()) {
            std::printf("  (cannot drop the page cache: not root; cold figures skipped)\n");
            continue;
        }
        std::vector<double> floor, sort;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            if (cold)
                dropCaches();
            t.start();
            readHeads(paths, hooks.readThreads);
            floor.push_back(t.nsecsElapsed() / 1e6);
            // Dropped again so that the sort does not profit from the pages readHeads has just
            // brought in.
            if (cold)
                dropCaches();
            t.restart();
            const auto order = sortedOrder(rows, SortKey::DateTaken, hooks);
            sort.push_back(t.nsecsElapsed() / 1e6);
            if (!order)
                qFatal("no order");
        }
        std::printf("  %s, %d files: first 64 KiB of each %8.1f ms, Sort by Date Taken %8.1f ms, ratio %.2f\n",
            cold ? "cold" : "warm", files, median(floor), median(sort), median(sort) / median(floor));
    }
}

void historyBench(int runs)
{
    constexpr int Rows = 100000;
    ImageRowsModel model;
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->hide();
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.resize(640, 480);
    view.show();
    RowsHistory history(model);
    QList<ImageRow> rows;
    for (int i = 0; i < Rows; ++i)
        rows.append({ QStringLiteral("/photos/set%1/IMG_%2.jpg").arg(i / 1000).arg(i), 4000, 3000 });

    QList<int> everyOther;
    for (int r = 0; r < Rows; r += 2)
        everyOther.append(r);
    // Every index from 0 to 99,999 exactly once, in an order that the fixed seed repeats.
    std::vector<int> shuffled(Rows);
    std::iota(shuffled.begin(), shuffled.end(), 0);
    std::shuffle(shuffled.begin(), shuffled.end(), QRandomGenerator(5));
    const struct {
        const char* name;
        std::function<void()> step;
    } steps[] = {
        { "add 100,000 rows", [&] { history.append(rows, 1, {}); } },
        { "sort (any order of every row)", [&] { history.reorder(0, shuffled, "Sort", {}); } },
        { "move the last row to the top", [&] { history.moveRowTo(Rows - 1, 0, "Move to Top", {}); } },
        { "drag every other row to the end", [&] { history.moveRowsBefore(everyOther, -1, "Move", {}); } },
        { "delete every other row", [&] { history.removeRowsAt(everyOther, "Delete", {}); } },
        { "clear", [&] { history.clear("Clear", {}); } },
    };
    // The view puts off its painting to the event loop, so without processEvents that cost would
    // fall outside the measurement.
    const auto timed = [](const std::function<void()>& work) {
        QElapsedTimer t;
        t.start();
        work();
        QCoreApplication::processEvents(); // the view's own share, painting included
        return t.nsecsElapsed() / 1e6;
    };
    for (const auto& s : steps) {
        std::vector<double> undo, redo;
        for (int r = 0; r < runs; ++r) {
            // Clearing and filling go straight to the model, not through the history's own
            // methods, so every run starts from the same rows.
            model.clear();
            // Adding starts from an empty list. The text is compared with the name in the table,
            // so a renamed step must be renamed here too.
            if (std::string_view(s.name) != "add 100,000 rows")
                model.appendRows(rows);
            s.step();
            // Lets the view finish with the step itself, so that its work is not counted in the
            // undo.
            QCoreApplication::processEvents();
            undo.push_back(timed([&] { history.undo({}); }));
            redo.push_back(timed([&] { history.redo({}); }));
        }
        std::printf("  %-34s undo %7.1f ms, redo %7.1f ms (medians)\n", s.name, median(undo), median(redo));
    }
    std::printf("  the history of all those steps, as kept: %.1f MiB\n", history.bytes() / 1048576.0);
}

} // namespace

int main(int argc, char** argv)
{
    // Widgets need a QApplication, and historyBench shows a table view.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_sort CORPUS [FILES] [RUNS]\n");
        return 2;
    }
    const int files = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    std::printf("== Sort by Date Taken\n");
    sortBench(QString::fromLocal8Bit(argv[1]), files, runs);
    std::printf("== Undo and Redo on 100,000 rows in a table view\n");
    historyBench(runs);
    return 0;
}
