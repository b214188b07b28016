/*
 * Checks the time a photo was taken, as read from Exif data by readTakenTime and from a file's
 * name by timeFromFileName. Both give milliseconds since the epoch, or an empty optional when
 * there is no usable date. The Exif tests build a block from an ExifDates, wrap it in a container
 * and hand over the bytes, so no file is written. local() and utc() work out the expected values.
 */
#include "imagelist/taken_date.h"
#include "support/exif_fixtures.h"
#include "support/image_fixtures.h"

#include <QDateTime>
#include <QTest>

using namespace mirevo;
using imagelist::TakenTime;

namespace {

// Uses the time zone of the machine the test runs on, as a date without an offset is taken as
// local time. The expected values move with the zone.
TakenTime local(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime).toMSecsSinceEpoch();
}

// For dates that carry an offset, whose moment is the same in any zone.
TakenTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
}

test::ExifDates original(const char* date)
{
    test::ExifDates d;
    d.original = date;
    return d;
}

} // namespace

// Lets the optional be a column of a test table; the comma-free type can be given to the macro as
// it is.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(mirevo::test::ExifDates)

class TakenDateTest : public QObject {
    Q_OBJECT

private slots:
    void exifDate_data();
    void exifDate();
    void everyContainer_data();
    void everyContainer();
    void damagedBlocksGiveNothing();
    void nameDate_data();
    void nameDate();
};

void TakenDateTest::exifDate_data()
{
    QTest::addColumn<test::ExifDates>("dates");
    QTest::addColumn<std::optional<qint64>>("expected");

    QTest::newRow("original, local time")
        << original("2024:06:12 10:15:02") << std::optional<qint64>(local(2024, 6, 12, 10, 15, 2));
    // The sub-seconds are a decimal fraction: "45" is 0.45 s, so 450 ms and not 45. An offset of
    // +02:00 turns 10:15:02 into 08:15:02 UTC.
    test::ExifDates withEverything = original("2024:06:12 10:15:02");
    withEverything.subSecOriginal = "45";
    withEverything.offsetOriginal = "+02:00";
    QTest::newRow("sub-seconds and offset") << withEverything << std::optional<qint64>(utc(2024, 6, 12, 8, 15, 2, 450));
    // The minus sign covers the minutes too: 10:15:02 plus 5 hours 30 is 15:45:02 UTC.
    test::ExifDates west = original("2024:06:12 10:15:02");
    west.offsetOriginal = "-05:30";
    west.bigEndian = true;
    QTest::newRow("offset west, big-endian") << west << std::optional<qint64>(utc(2024, 6, 12, 15, 45, 2));
    // Six digits are still a fraction of a second: 0.123456 s comes out as 123 ms.
    test::ExifDates longSub = original("2024:06:12 10:15:02");
    longSub.subSecOriginal = "123456";
    QTest::newRow("sub-seconds beyond milliseconds")
        << longSub << std::optional<qint64>(local(2024, 6, 12, 10, 15, 2, 123));
    test::ExifDates digitizedOnly;
    digitizedOnly.digitized = "2023:01:02 03:04:05";
    QTest::newRow("digitized when the original is missing")
        << digitizedOnly << std::optional<qint64>(local(2023, 1, 2, 3, 4, 5));
    // The field is there but holds only blanks between its colons. It has to count as missing, or
    // the digitized date would never be looked at.
    test::ExifDates blankOriginal = original("    :  :     :  :  ");
    blankOriginal.digitized = "2023:01:02 03:04:05";
    QTest::newRow("digitized when the original is blank")
        << blankOriginal << std::optional<qint64>(local(2023, 1, 2, 3, 4, 5));
    // Has the right shape, yet there is no month 0 or day 0.
    QTest::newRow("zeros") << original("0000:00:00 00:00:00") << std::optional<qint64>();
    QTest::newRow("no dates at all") << test::ExifDates {} << std::optional<qint64>();
    QTest::newRow("not a day") << original("2024:02:30 10:00:00") << std::optional<qint64>();
}

void TakenDateTest::exifDate()
{
    QFETCH(test::ExifDates, dates);
    QFETCH(std::optional<qint64>, expected);
    const QByteArray jpeg = test::jpegWithExif(test::exifBlock(dates));
    QCOMPARE(imagelist::readTakenTime(jpeg), expected);
}

void TakenDateTest::everyContainer_data()
{
    QTest::addColumn<QByteArray>("file");
    // The containers all carry this one date, so a single expected value serves the whole table.
    const QByteArray block = test::exifBlock(original("2021:03:04 05:06:07"));
    QTest::newRow("jpeg") << test::jpegWithExif(block);
    QTest::newRow("png eXIf") << test::pngWithExif(block);
    QTest::newRow("webp EXIF") << test::webpWithExif(block);
    // Here the chunk puts the six bytes "Exif\0\0" ahead of the block, and the reader has to step
    // over them.
    QTest::newRow("webp EXIF after Exif\\0\\0") << test::webpWithExif(block, true);
    // An Exif block is laid out as a TIFF file, so it goes in without a wrapper.
    QTest::newRow("tiff") << block;
    test::ExifDates be = original("2021:03:04 05:06:07");
    be.bigEndian = true;
    QTest::newRow("big-endian tiff") << test::exifBlock(be);
}

void TakenDateTest::everyContainer()
{
    QFETCH(QByteArray, file);
    QCOMPARE(imagelist::readTakenTime(file), std::optional<qint64>(local(2021, 3, 4, 5, 6, 7)));
}

void TakenDateTest::damagedBlocksGiveNothing()
{
    // A file cut anywhere before the end of its date gives no date; a flipped byte anywhere in the block must
    // not make the reader leave it (the sanitizers' runs check that).
    const QByteArray block = test::exifBlock(original("2021:03:04 05:06:07"));
    const QByteArray jpeg = test::jpegWithExif(block);
    // Two bytes of JPEG start mark, then ten ahead of the block: marker 2, length 2 and "Exif\0\0"
    // 6. The block thus begins at byte 12, where the second loop starts.
    const qsizetype blockEnd = 2 + 10 + block.size();
    // The cut is the number of bytes kept, from an empty file to one that lacks only the block's
    // last byte.
    for (qsizetype cut = 0; cut < blockEnd; ++cut) {
        if (imagelist::readTakenTime(QByteArrayView(jpeg).first(cut)))
            QFAIL(qPrintable(QStringLiteral("a date from the file cut at %1").arg(cut)));
    }
    for (qsizetype at = 12; at < blockEnd; ++at) {
        QByteArray damaged = jpeg;
        damaged[at] = char(damaged[at] ^ 0xA5);
        // The result is not looked at, since a changed digit may well give another valid date.
        imagelist::readTakenTime(damaged);
    }
    // Directories that claim more entries than any camera writes, or point outside the block.
    QByteArray huge = block;
    // The first directory's two-byte entry count follows the eight-byte TIFF header. With both
    // bytes at 0xFF it reads 65535 in either byte order.
    huge[8] = char(0xFF);
    huge[9] = char(0xFF);
    QCOMPARE(imagelist::readTakenTime(huge), std::optional<qint64>());
    // Whole images without Exif dates must give nothing as well.
    QCOMPARE(imagelist::readTakenTime(test::qtImage(QSize(4, 4), "jpg")), std::optional<qint64>());
    QCOMPARE(imagelist::readTakenTime(test::qtImage(QSize(4, 4), "png")), std::optional<qint64>());
}

void TakenDateTest::nameDate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<qint64>>("expected");
    QTest::newRow("phone") << "IMG_20240612_101502.jpg" << std::optional<qint64>(local(2024, 6, 12, 10, 15, 2));
    // Three digits straight after the seconds are milliseconds.
    QTest::newRow("milliseconds") << "PXL_20240612_101502123.jpg"
                                  << std::optional<qint64>(local(2024, 6, 12, 10, 15, 2, 123));
    QTest::newRow("spaces and dots") << "2024-06-12 10.15.02.png"
                                     << std::optional<qint64>(local(2024, 6, 12, 10, 15, 2));
    QTest::newRow("screenshot") << "Screenshot_2024-06-12-10-15-02.png"
                                << std::optional<qint64>(local(2024, 6, 12, 10, 15, 2));
    // Without a time of day the result is midnight, local time.
    QTest::newRow("date alone") << "scan 2019-11-30.tif" << std::optional<qint64>(local(2019, 11, 30, 0, 0, 0));
    QTest::newRow("camera counter") << "IMG_4711.JPG" << std::optional<qint64>();
    // The first eight digits, 19200123, would make 23 January 1920, but more digits follow, so
    // they are not a date.
    QTest::newRow("inside a longer number") << "1920012345.jpg" << std::optional<qint64>();
    QTest::newRow("not a month") << "IMG_20241312_101502.jpg" << std::optional<qint64>();
    // 2023 is no leap year, so the day is checked against its month and year.
    QTest::newRow("not a day of that month") << "2023-02-29.jpg" << std::optional<qint64>();
}

// The names belong to no real files: the time comes from the text alone.
void TakenDateTest::nameDate()
{
    QFETCH(QString, name);
    QFETCH(std::optional<qint64>, expected);
    QCOMPARE(imagelist::timeFromFileName(name), expected);
}

QTEST_GUILESS_MAIN(TakenDateTest)
#include "tst_taken_date.moc"
