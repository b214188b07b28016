/*
 * Checks the order in which image rows are sorted by name, size, date taken and file date. The
 * sort returns row numbers instead of moving rows, or nothing when it is stopped, and the tests
 * turn those numbers back into paths to compare. Date tests write real files into a temporary
 * directory and set their modification times, because the dates come from the files and not from
 * the rows. Hooks passed to the sort report progress and let a caller stop it.
 */
#include "imagelist/image_rows_model.h"
#include "imagelist/row_sort.h"
#include "support/exif_fixtures.h"
#include "support/files.h"
#include "support/image_fixtures.h"

#include <QDateTime>
#include <QFile>
#include <QTest>

using namespace mirevo;
using imagelist::ImageRow;
using imagelist::SortKey;

namespace {

// Sizes are set to -1, meaning unknown, since name and date sorting do not need them.
QList<ImageRow> rowsOf(const QStringList& paths)
{
    QList<ImageRow> rows;
    for (const QString& path : paths)
        rows.append({ path, -1, -1 });
    return rows;
}

// The order holds row numbers: its first entry tells which row comes first, and so on. Rows
// themselves stay where they were.
QStringList inOrder(const QList<ImageRow>& rows, const std::vector<int>& order)
{
    QStringList out;
    for (int i : order)
        out.append(rows[i].path);
    return out;
}

void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    // Opened for reading and writing because write-only would empty the file. The time can only be
    // set while the file is open.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Dates are given in EXIF form, with colons in the date as well, such as 2024:06:12 09:00:00. The
// offset belongs to the original date only.
QByteArray photoTaken(const char* date, const char* offset = "")
{
    test::ExifDates dates;
    dates.original = date;
    dates.offsetOriginal = offset;
    return test::jpegWithExif(test::exifBlock(dates));
}

} // namespace

class RowSortTest : public QObject {
    Q_OBJECT

private slots:
    void byName_data();
    void byName();
    void bySize();
    void byDateTaken();
    void byFileDate();
    void aStopEndsWithoutAnOrder_data();
    void aStopEndsWithoutAnOrder();
};

void RowSortTest::byName_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("sorted");
    // Runs of digits compare by value, so 2 comes before 10; compared as characters, IMG_10 would
    // come before IMG_2.
    QTest::newRow("numbers as numbers") << QStringList { "/a/IMG_10.jpg", "/a/IMG_2.jpg", "/a/IMG_1.jpg" }
                                        << QStringList { "/a/IMG_1.jpg", "/a/IMG_2.jpg", "/a/IMG_10.jpg" };
    QTest::newRow("any case") << QStringList { "/a/beach.jpg", "/a/Sunset.jpg", "/a/Anchor.jpg" }
                              << QStringList { "/a/Anchor.jpg", "/a/beach.jpg", "/a/Sunset.jpg" };
    // File names are compared first and folders only break ties: both a.jpg come before b.jpg
    // although the latter lies in /a.
    QTest::newRow("the name before the folder")
        << QStringList { "/z/a.jpg", "/a/b.jpg", "/m/a.jpg" } << QStringList { "/m/a.jpg", "/z/a.jpg", "/a/b.jpg" };
    // Names that differ in case alone are equal, so the sort must be stable and may not fall back
    // on comparing the raw characters.
    QTest::newRow("equal keys keep their order") << QStringList { "/x/same.jpg", "/x/SAME.jpg", "/x/same.jpg" }
                                                 << QStringList { "/x/same.jpg", "/x/SAME.jpg", "/x/same.jpg" };
    // By character code é would come after z; here it sorts with e, and the following letters
    // decide between eagle and été.
    QTest::newRow("accents among letters") << QStringList { "/a/zebra.png", "/a/été.png", "/a/eagle.png" }
                                           << QStringList { "/a/eagle.png", "/a/été.png", "/a/zebra.png" };
}

void RowSortTest::byName()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, sorted);
    const QList<ImageRow> rows = rowsOf(paths);
    const auto order = imagelist::sortedOrder(rows, SortKey::Name);
    QVERIFY(order);
    QCOMPARE(inOrder(rows, *order), sorted);
}

void RowSortTest::bySize()
{
    // small has 100 pixels; wide, big and tall all have 120000. The width then puts wide, at 300,
    // before the two of 400, and big stays ahead of tall because they are equal in both.
    const QList<ImageRow> rows { { "big", 400, 300 }, { "unknown", -1, -1 }, { "wide", 300, 400 }, { "small", 10, 10 },
        { "tall", 400, 300 }, { "missing too", -1, -1 } };
    const auto order = imagelist::sortedOrder(rows, SortKey::Size);
    QVERIFY(order);
    // Pixel count, then width; rows without a size after the others, as they were.
    QCOMPARE(inOrder(rows, *order), (QStringList { "small", "wide", "big", "tall", "unknown", "missing too" }));
}

void RowSortTest::byDateTaken()
{
    // Two cameras and a phone of one trip, named in an order that is not the day's.
    QTemporaryDir dir;
    const QString early = test::writeFileIn(dir, "DSC_0412.JPG", photoTaken("2024:06:12 09:00:00"));
    const QString zoned = test::writeFileIn(dir, "P1030877.JPG", photoTaken("2024:06:12 12:30:00", "+02:00"));
    // Has no EXIF date, so the time comes from the file name: 10:15:02.
    const QString named = test::writeFileIn(dir, "IMG_20240612_101502.jpg", test::qtImage(QSize(4, 4), "jpg"));
    const QString plain = test::writeFileIn(dir, "AAA.jpg", test::qtImage(QSize(4, 4), "jpg"));
    // Neither EXIF nor the name gives a date here, which leaves the file's modification time.
    setModified(plain, QDateTime(QDate(2024, 6, 12), QTime(11, 0), Qt::LocalTime));
    const QString missing = dir.filePath("gone.jpg");
    const QString late = test::writeFileIn(dir, "0001.jpg", photoTaken("2024:06:12 23:59:59"));
    setModified(late, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::LocalTime)); // EXIF wins over the file

    const QList<ImageRow> rows = rowsOf({ missing, late, plain, zoned, named, early });
    // Collects each progress report in turn, so that the last one can be looked at after the sort.
    std::vector<std::pair<qsizetype, qsizetype>> reports;
    imagelist::SortHooks hooks;
    hooks.progress = [&](qsizetype done, qsizetype total) { reports.emplace_back(done, total); };
    const auto order = imagelist::sortedOrder(rows, SortKey::DateTaken, hooks);
    QVERIFY(order);
    // 12:30 at +02:00 is 10:30 UTC; the others count as this machine's local time.
    QStringList expected { early, named, plain, late };
    const qint64 zonedAt = QDateTime(QDate(2024, 6, 12), QTime(10, 30), Qt::UTC).toMSecsSinceEpoch();
    const auto localAt = [](int h, int m, int s) {
        return QDateTime(QDate(2024, 6, 12), QTime(h, m, s), Qt::LocalTime).toMSecsSinceEpoch();
    };
    const qsizetype zonedPlace = zonedAt < localAt(10, 15, 2) ? 1 : zonedAt < localAt(11, 0, 0) ? 2 : 3;
    expected.insert(zonedPlace, zoned);
    expected.append(missing); // no date at all
    QCOMPARE(inOrder(rows, *order), expected);
    QVERIFY(!reports.empty());
    // All six rows are counted as done, the missing file included, so a progress display reaches
    // its end.
    QCOMPARE(reports.back(), (std::pair<qsizetype, qsizetype>(6, 6)));
}

void RowSortTest::byFileDate()
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 200; ++i) {
        const QString path = test::writeFileIn(dir, QStringLiteral("f%1.png").arg(i), "x");
        // Two files share each time: they keep their order.
        setModified(path, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).addSecs((199 - i) / 2 * 60));
        paths.append(path);
    }
    // Put in the middle so that its place at the end of the result cannot come from the input
    // order. Files from f50 on move up by one, which is why the comparison below adds 1 to their
    // numbers.
    paths.insert(50, dir.filePath("missing.png"));
    const QList<ImageRow> rows = rowsOf(paths);
    const auto order = imagelist::sortedOrder(rows, SortKey::FileDate);
    QVERIFY(order);
    // Oldest comes first. The integer division gives files 198 and 199 the offset 0, 196 and 197
    // one minute, and so on up to 99 minutes for 0 and 1. Pairs therefore come out in reverse
    // while the two files within a pair keep their order.
    const QStringList sorted = inOrder(rows, *order);
    // Skip the missing one at place 50.
    QCOMPARE(sorted.first(4), (QStringList { paths[198 + 1], paths[199 + 1], paths[196 + 1], paths[197 + 1] }));
    // A file without a date goes last, not first as a date of zero would put it.
    QCOMPARE(sorted.last(), dir.filePath("missing.png"));
}

void RowSortTest::aStopEndsWithoutAnOrder_data()
{
    QTest::addColumn<int>("files");
    // Both counts are needed because few files and many files take different paths through the
    // sort, and a stop has to work on each.
    QTest::newRow("a few, read on the calling thread") << 20;
    QTest::newRow("many, read on workers") << 500;
}

void RowSortTest::aStopEndsWithoutAnOrder()
{
    QFETCH(int, files);
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < files; ++i)
        paths.append(test::writeFileIn(dir, QStringLiteral("%1.jpg").arg(i), photoTaken("2024:06:12 09:00:00")));
    imagelist::SortHooks hooks;
    int asked = 0;
    // Says stop from the first question on, and counts so the test can tell that the sort asked at
    // all.
    hooks.stop = [&] { return ++asked >= 1; };
    QVERIFY(!imagelist::sortedOrder(rowsOf(paths), SortKey::DateTaken, hooks));
    QVERIFY(asked >= 1);
    // Not stopped, the same files give their order, and the last report counts them all.
    hooks.stop = [] { return false; };
    qsizetype reported = 0;
    // Each report overwrites the one before, so what remains after the sort is the last.
    hooks.progress = [&](qsizetype done, qsizetype) { reported = done; };
    QVERIFY(imagelist::sortedOrder(rowsOf(paths), SortKey::DateTaken, hooks));
    QCOMPARE(reported, qsizetype(files));
}

// Date and name sorting need no window, so a core application is enough.
QTEST_GUILESS_MAIN(RowSortTest)
#include "tst_row_sort.moc"
