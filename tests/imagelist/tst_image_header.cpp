/*
 * Checks that image sizes and other header facts are read correctly from raw bytes, and that
 * probing a file on disk gives the same answer. Rows of data pair fixture bytes with the expected
 * result; the test hands the bytes to the header reader, and several tests also write them to a
 * shared temporary directory and probe the path. Qt's own reader serves as a second opinion for
 * sizes, formats and turning by orientation. Small builders make JPEG and PNG headers byte by byte
 * where an encoder would not give the wanted layout. The last tests cover damaged, missing and
 * cut-off input.
 */
#include "imagelist/image_file.h"
#include "imagelist/image_header.h"
#include "imagelist/image_probe.h"
#include "support/exif_fixtures.h"
#include "support/files.h"
#include "support/image_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace mirevo;
using namespace mirevo::imagelist;

class TestImageHeader : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns the path of the file written. Rows may share a name, as the eight orientations do
    // with o.jpg, so a path stands for its bytes only within the row that wrote it.
    QString write(const QString& name, const QByteArray& bytes) { return test::writeFileIn(m_dir, name, bytes); }

    static void appendSegment(QByteArray& jpeg, quint8 code, const QByteArray& payload)
    {
        // A JPEG segment's length counts its own two bytes but not the marker: the 15-byte frame
        // payload below is stored as 17. The field has 16 bits, so a payload must not exceed 65533
        // bytes.
        const int length = int(payload.size()) + 2;
        jpeg += char(0xFF);
        jpeg += char(code);
        // JPEG numbers are big-endian, so the high byte goes first.
        jpeg += char(length >> 8);
        jpeg += char(length & 0xFF);
        jpeg += payload;
    }

    // The header of a baseline JPEG of 300 by 200 in three components, 4:2:0, whose first scan holds
    // `scanComponents` of them and starts `gap` bytes of comments after the frame header; `frameEnd` and
    // `scanStart` tell where those lie.
    static QByteArray jpegFrameAndScan(int scanComponents, int gap, qint64* frameEnd, qint64* scanStart)
    {
        QByteArray jpeg("\xFF\xD8", 2);
        // The payload reads: 8 bits per sample, height 00C8 = 200, width 012C = 300, 3 components,
        // then three bytes for each: its id, its sampling factors and its quantisation table.
        // Sampling 22 is 2 by 2 for the first component and 11 is 1 by 1 for the others, which
        // gives 4:2:0. With the two opening bytes and the segment's own marker and length, the
        // frame ends at byte 21.
        appendSegment(jpeg, 0xC0, QByteArray::fromHex("0800C8012C03012200021101031101"));
        *frameEnd = jpeg.size();
        while (gap > 0) {
            // One segment cannot hold a long gap because of its 16-bit length, so 150000 becomes
            // comments of 60000, 60000 and 30000 bytes. Each also brings 4 bytes of marker and
            // length, which the gap does not count.
            const int part = std::min(gap, 60000);
            appendSegment(jpeg, 0xFE, QByteArray(part, 'c'));
            gap -= part;
        }
        *scanStart = jpeg.size();
        // A scan header opens with the number of its components; a reader has to get as far as
        // this byte to learn whether the scan holds all of them.
        QByteArray scan(1, char(scanComponents));
        for (int c = 1; c <= scanComponents; ++c) {
            scan += char(c); // the component, then its tables
            scan += char(0);
        }
        // Spectral selection from 0 to 63 and no successive approximation, the values a baseline
        // scan must carry.
        scan += QByteArray::fromHex("003F00");
        appendSegment(jpeg, 0xDA, scan);
        // Stands in for the coded data. The file has no quantisation or Huffman tables, so it
        // suits header reading only and cannot be decoded; zeros also hold no FF byte that could
        // pass for a marker.
        jpeg += QByteArray(64, '\0');
        jpeg += QByteArray("\xFF\xD9", 2);
        return jpeg;
    }

    // A PNG's header chunk with the given fields, its checksum made anew.
    static QByteArray pngWithHeaderFields(int bitDepth, int colourType, bool interlaced)
    {
        QByteArray png = test::pngHeaderOnly({ 40, 30 });
        // Offsets count from the start of the file: 8 bytes of signature, 4 of chunk length and 4
        // of type put the header's data at 16. Width and height take 16 to 23, then come depth at
        // 24, colour type at 25, compression, filter, and interlacing at 28.
        png[24] = char(bitDepth);
        png[25] = char(colourType);
        png[28] = char(interlaced ? 1 : 0);
        quint32 crc = 0xFFFFFFFFu;
        // A PNG checksum covers the chunk's type and data but not its length: 4 + 13 = 17 bytes
        // from offset 12.
        for (char c : png.mid(12, 17)) {
            crc ^= quint8(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        // The checksum follows the data at 16 + 13 = 29, big-endian and inverted as PNG wants it.
        // Without a fresh one Qt's PNG reader would refuse the changed header.
        qToBigEndian(crc ^ 0xFFFFFFFFu, png.data() + 29);
        return png;
    }

private slots:
    void isImageFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("image");
        QTest::newRow("upper case") << "/photos/PHOTO.JPG" << true;
        QTest::newRow("mixed case") << "a.TiFf" << true;
        QTest::newRow("each type") << "x.gif" << true;
        QTest::newRow("bmp") << "x.bmp" << true;
        QTest::newRow("png") << "x.png" << true;
        QTest::newRow("tif") << "x.tif" << true;
        QTest::newRow("jpeg") << "x.jpeg" << true;
        QTest::newRow("webp") << "x.webp" << true;
        // Only listed endings count: this one is refused although it is sometimes used for JPEG
        // files.
        QTest::newRow("jpe") << "photo.jpe" << false;
        QTest::newRow("double extension") << "archive.png.zip" << false;
        QTest::newRow("no dot") << "/photos/png" << false;
        // The dot must come after the last separator; the next row asks the same of backslashes,
        // whatever system the test runs on.
        QTest::newRow("dot only in a folder name") << "/photos.png/picture" << false;
        QTest::newRow("dot only in a Windows folder name") << "C:\\photos.png\\picture" << false;
        QTest::newRow("hidden file named like an extension") << "/photos/.png" << true;
        QTest::newRow("dot at the end") << "picture.png." << false;
        // Case is ignored for plain letters only. Lowering by Unicode or Turkish rules could turn
        // this capital into an i and wrongly accept the name.
        QTest::newRow("dotted letter I is no i") << "x.TİF" << false;
    }

    void isImageFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, image);
        QCOMPARE(IsImageFile(name), image);
    }

    void agreesWithQt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");

        QTest::newRow("PNG") << "a.png" << test::qtImage({ 37, 23 }, "png") << QSize(37, 23);
        QTest::newRow("PNG with alpha") << "b.png" << test::qtImage({ 5, 300 }, "png", -1, true) << QSize(5, 300);
        // The type has to come from the bytes, since the extension says something else.
        QTest::newRow("PNG named .jpg") << "png.jpg" << test::qtImage({ 41, 17 }, "png") << QSize(41, 17);
        QTest::newRow("baseline JPEG") << "a.jpg" << test::qtImage({ 640, 480 }, "jpg") << QSize(640, 480);
        QTest::newRow("progressive JPEG")
            << "p.jpg" << test::qtImage({ 333, 222 }, "jpg", 80, false, true) << QSize(333, 222);
        QTest::newRow("JPEG with metadata and a thumbnail")
            << "exif.jpeg" << test::jpegWithThumbnail({ 800, 600 }, { 160, 120 }) << QSize(800, 600);
        QTest::newRow("BMP") << "a.bmp" << test::qtImage({ 31, 7 }, "bmp") << QSize(31, 7);
        QTest::newRow("BMP with negative height") << "td.bmp" << test::topDownBmpImage({ 12, 34 }) << QSize(12, 34);
        QTest::newRow("BMP with core header") << "core.bmp" << test::coreBmpImage({ 9, 5 }) << QSize(9, 5);
        QTest::newRow("GIF") << "a.gif" << test::gifImage({ 16, 12 }, 1) << QSize(16, 12);
        QTest::newRow("animated GIF") << "anim.gif" << test::gifImage({ 20, 10 }, 3) << QSize(20, 10);
        QTest::newRow("TIFF by Qt") << "a.tif" << test::qtImage({ 50, 40 }, "tif") << QSize(50, 40);
        // The directory lies far into the file, so a reader that looks at the opening bytes alone
        // would not find the size. With several pages the first one's size is expected.
        QTest::newRow("multi-page big-endian TIFF, directory past 4 KiB")
            << "mm.tiff" << test::tiffImage({ { 90, 80 }, { 10, 10 } }, true) << QSize(90, 80);
        QTest::newRow("multi-page little-endian TIFF")
            << "ii.tif" << test::tiffImage({ { 3, 70000 / 100 }, { 10, 10 } }, false) << QSize(3, 700);
        QTest::newRow("lossy WebP") << "a.webp" << test::qtImage({ 64, 48 }, "webp", 75) << QSize(64, 48);
        QTest::newRow("lossless WebP") << "l.webp" << test::qtImage({ 65, 49 }, "webp", 100) << QSize(65, 49);
        QTest::newRow("lossy WebP with alpha")
            << "x.webp" << test::qtImage({ 66, 50 }, "webp", 75, true) << QSize(66, 50);
        // Only a header is there. Decoding it would take 10,000,000,000 pixels, about 40 GB at
        // four bytes each, so the size must be told without allocating the picture.
        QTest::newRow("PNG declaring 100000 by 100000")
            << "huge.png" << test::pngHeaderOnly({ 100000, 100000 }) << QSize(100000, 100000);
    }

    void agreesWithQt()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        const QString path = write(name, bytes);

        // Three answers have to match for each row: the reader on bytes in memory, Qt on the file,
        // and the probe on the same file.
        QCOMPARE(readHeaderSize(bytes), std::optional<QSize>(size));
        if (name == u"td.bmp") {
            // Qt's header reading gives top-down bitmaps a negative height; its decoder gets it right.
            QCOMPARE(QImageReader(path).read().size(), size);
        } else {
            QCOMPARE(QImageReader(path).size(), size);
        }
        const ProbeResult probe = probeImageSize(path);
        QCOMPARE(probe.size, size);
        // A size and an error exclude each other: success leaves the error empty, while the
        // unreadable rows further down expect an invalid size with an error set.
        QVERIFY(probe.error.isEmpty());
    }

    // The list wants sizes only: the probe stops at a JPEG's frame header, wherever its first scan lies, while
    // the decoder's budget reads on to the scan to learn that components are scanned apart.
    void sizeStopsAtTheFrameHeader_data()
    {
        QTest::addColumn<int>("scanComponents");
        QTest::addColumn<int>("gap");
        QTest::addColumn<bool>("multipleScans");
        QTest::newRow("one of three components, scan right after the frame") << 1 << 0 << true;
        QTest::newRow("one of three components, scan past the first chunk") << 1 << 6000 << true;
        // The gap is split into three comment segments here, so the reader must step over several
        // before it meets the scan.
        QTest::newRow("one of three components, scan far past metadata") << 1 << 150000 << true;
        QTest::newRow("all three components, scan past the first chunk") << 3 << 9000 << false;
    }

    void sizeStopsAtTheFrameHeader()
    {
        QFETCH(int, scanComponents);
        QFETCH(int, gap);
        QFETCH(bool, multipleScans);
        qint64 frameEnd = 0;
        qint64 scanStart = 0;
        const QByteArray jpeg = jpegFrameAndScan(scanComponents, gap, &frameEnd, &scanStart);

        // What a reader asked for: how many reads, the highest offset at which one began, and the
        // end of the furthest bytes handed out. Starting at -1 keeps "no read yet" apart from a
        // read at offset 0.
        struct Reads {
            int count = 0;
            qint64 furthestStart = -1;
            qint64 furthestEnd = 0;
        };
        // Wraps the bytes as a read function that keeps a record. It holds references to both the
        // JPEG and the record, so these must outlive the function it returns.
        const auto counting = [&jpeg](Reads& reads) -> ReadAt {
            return [&jpeg, &reads](qint64 offset, char* out, qint64 length) -> qint64 {
                ++reads.count;
                reads.furthestStart = std::max(reads.furthestStart, offset);
                // Behaves like a file's end: a read that runs over it is shortened, and one that
                // starts at or past it gives 0 bytes.
                const qint64 n = std::clamp<qint64>(jpeg.size() - offset, 0, length);
                std::memcpy(out, jpeg.constData() + offset, size_t(n));
                reads.furthestEnd = std::max(reads.furthestEnd, offset + n);
                return n;
            };
        };

        Reads forSize;
        QCOMPARE(readHeaderSize(counting(forSize)), std::optional<QSize>(QSize(300, 200)));
        // A single read must do, even when the scan is 150000 bytes away.
        QCOMPARE(forSize.count, 1);
        // The frame ends at byte 21, so a read beginning before it is one for the frame itself.
        // Where the read ends is not checked, as it may well fetch a larger chunk.
        QVERIFY(forSize.furthestStart < frameEnd);

        Reads forDecoding;
        const auto full = readHeader(counting(forDecoding), HeaderDepth::Decoding);
        QVERIFY(full);
        QCOMPARE(full->size, QSize(300, 200));
        QCOMPARE(full->multipleScans, multipleScans);
        QCOMPARE(full->sampling, (QList<QSize> { { 2, 2 }, { 1, 1 }, { 1, 1 } }));
        // Two bytes of marker, two of length and one of component count make 5: the reader must
        // have fetched the count itself to know about the scans.
        QVERIFY2(forDecoding.furthestEnd >= scanStart + 5, qPrintable(QString::number(forDecoding.furthestEnd)));

        // What the frame alone tells: one scan, until a scan says otherwise.
        const auto frameOnly = readHeader(jpeg, HeaderDepth::Size);
        QVERIFY(frameOnly);
        QVERIFY(!frameOnly->multipleScans);
        QCOMPARE(frameOnly->sampling, full->sampling);
    }

    void pngHeaderFields_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("bitDepth");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<bool>("interlaced");
        // A 64-bit image makes Qt write 16 bits per channel, a depth the 8-bit fixtures do not
        // cover.
        QImage deep(7, 5, QImage::Format_RGBA64);
        deep.fill(Qt::darkCyan);
        QByteArray deepPng;
        QBuffer buffer(&deepPng);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(deep.save(&buffer, "png"));
        QTest::newRow("8-bit RGB by Qt") << test::qtImage({ 9, 9 }, "png") << 8 << false << false;
        QTest::newRow("8-bit RGBA by Qt") << test::qtImage({ 9, 9 }, "png", -1, true) << 8 << true << false;
        QTest::newRow("16-bit RGBA by Qt") << deepPng << 16 << true << false;
        // PNG colour type 0 is grey, 2 is RGB and 4 is grey with alpha. Building the header by
        // hand gives interlacing and a 4-bit depth without needing an encoder that writes them.
        QTest::newRow("interlaced RGB") << pngWithHeaderFields(8, 2, true) << 8 << false << true;
        QTest::newRow("interlaced 16-bit grey with alpha") << pngWithHeaderFields(16, 4, true) << 16 << true << true;
        QTest::newRow("4-bit grey") << pngWithHeaderFields(4, 0, false) << 4 << false << false;
    }

    void pngHeaderFields()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, bitDepth);
        QFETCH(bool, alpha);
        QFETCH(bool, interlaced);
        const auto header = readHeader(bytes);
        QVERIFY(header);
        QCOMPARE(header->format, ImageFormat::Png);
        QCOMPARE(header->bitDepth, bitDepth);
        QCOMPARE(header->alpha, alpha);
        QCOMPARE(header->interlaced, interlaced);
        // Qt reads the same header: a fixture that broke the chunk would fail here first.
        QBuffer device(&bytes);
        QImageReader reader(&device, "png");
        QVERIFY2(reader.size().isValid(), qPrintable(reader.errorString()));
        QCOMPARE(header->size, reader.size());
    }

    // A photo stored 40 by 30 and turned a quarter (EXIF 5 to 8) is shown 30 by 40 in the list's pictures and in
    // browsers: its size is told as shown. WebP's EXIF turns neither, so its size stays as stored.
    void sizeAsShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("orientation"); // as the header reader gives it
        QTest::addColumn<QSize>("shown");
        const QSize stored(40, 30);
        for (int o = 1; o <= 8; ++o) {
            // Orientations 5 to 8 include a quarter turn, which swaps the sides: 40 by 30 becomes
            // 30 by 40. Orientations 1 to 4 only mirror or turn by half, so the size stays.
            const QSize shown = o >= 5 ? stored.transposed() : stored;
            const QByteArray block = test::orientationBlock(o);
            QTest::addRow("JPEG, orientation %d", o) << "o.jpg" << test::jpegWithExif(block, stored) << o << shown;
            QTest::addRow("PNG, orientation %d", o) << "o.png" << test::pngWithExif(block, stored) << o << shown;
            QTest::addRow("TIFF, orientation %d", o) << "o.tif" << test::tiffWithOrientation(stored, o) << o << shown;
            // The file carries orientation o, yet the header reader is expected to report 1 for
            // each of the eight, so nobody downstream turns the picture.
            QTest::addRow("WebP, orientation %d, not turned", o)
                << "o.webp" << test::webpWithExif(block, false, stored) << 1 << stored;
        }
        QTest::newRow("JPEG, big-endian EXIF")
            << "mm.jpg" << test::jpegWithExif(test::orientationBlock(6, true), stored) << 6 << QSize(30, 40);
        QTest::newRow("big-endian TIFF, orientation 8")
            << "mm.tif" << test::tiffImage({ stored }, true, 8) << 8 << QSize(30, 40);
        // libtiff takes a LONG for it too.
        QTest::newRow("TIFF, orientation as a LONG")
            << "long.tif" << test::tiffImage({ stored }, false, 7, 4) << 7 << QSize(30, 40);
        // Valid orientations run from 1 to 8; anything else must read as 1, not turned.
        QByteArray outOfRange = test::orientationBlock(9);
        QTest::newRow("JPEG, orientation 9 is none")
            << "o9.jpg" << test::jpegWithExif(outOfRange, stored) << 1 << stored;
        // Qt's reader and browsers take the orientation as a SHORT only.
        QByteArray asLong = test::orientationBlock(6);
        // The block starts with an 8-byte TIFF header, then a 2-byte entry count and the first
        // entry's 2-byte tag, so index 12 is the low byte of its little-endian type. Writing 4
        // turns SHORT into LONG and leaves the value alone.
        asLong[8 + 2 + 2] = 4;
        QTest::newRow("JPEG, orientation as a LONG is none")
            << "ol.jpg" << test::jpegWithExif(asLong, stored) << 1 << stored;
        // Qt's reader turns by the first APP1 segment alone, when it is EXIF.
        QByteArray xmpFirst = test::jpegWithExif(test::orientationBlock(6), stored);
        // Goes right after the two opening bytes, ahead of the EXIF segment. The length field 0x20
        // is 32 and counts itself, so with the marker the segment is 34 bytes. That count is
        // passed explicitly because the text contains NUL bytes, at which a plain C string would
        // stop.
        xmpFirst.insert(2, QByteArray("\xFF\xE1\x00\x20http://ns.adobe.com/xap/1.0/\0<x/>", 34));
        QTest::newRow("JPEG, EXIF after an XMP segment: not turned") << "x.jpg" << xmpFirst << 1 << stored;
        // Browsers and libpng look for eXIf before the image data only.
        QByteArray late = test::pngWithExif(test::orientationBlock(6), stored);
        // Where the eXIf chunk starts: 8 bytes of signature, then the header chunk's 8 of length
        // and type, 13 of data and 4 of checksum, 33 in all.
        const qsizetype chunk = 8 + 8 + 13 + 4;
        const qsizetype chunkLength = 12 + test::orientationBlock(6).size();
        // A chunk begins with its length, 4 bytes ahead of its type, so this is where the closing
        // chunk starts.
        const qsizetype end = late.indexOf("IEND") - 4;
        // Puts the file together again as signature and header, the chunks in between, eXIf, then
        // the end. A chunk's checksum does not depend on its place, so moving it whole keeps the
        // file valid.
        late = late.first(chunk) + late.sliced(chunk + chunkLength, end - chunk - chunkLength)
            + late.sliced(chunk, chunkLength) + late.sliced(end);
        QTest::newRow("PNG, eXIf after the image data: not turned") << "late.png" << late << 1 << stored;
    }

    void sizeAsShown()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, orientation);
        QFETCH(QSize, shown);
        const auto header = readHeader(bytes, HeaderDepth::Size);
        QVERIFY(header);
        // The header keeps the stored size and the orientation apart; readHeaderSize and the probe
        // below combine them. Turning the size here as well would turn it twice.
        QCOMPARE(header->size, QSize(40, 30));
        QCOMPARE(header->orientation, orientation);
        // Reading on for the decoder must not change the orientation found at the shallower depth.
        QCOMPARE(readHeader(bytes, HeaderDepth::Decoding)->orientation, orientation);
        QCOMPARE(readHeaderSize(bytes), std::optional<QSize>(shown));
        const QString path = write(name, bytes);
        QCOMPARE(probeImageSize(path).size, shown);
        // Qt's JPEG and TIFF readers, which make the list's pictures of these, turn them the same way.
        if (name.endsWith(u".jpg") || name.endsWith(u".tif")) {
            QImageReader reader(path);
            // Qt turns pictures only on request, and only while reading them. The size it tells
            // beforehand is the stored one, so the picture itself is read and measured.
            reader.setAutoTransform(true);
            QCOMPARE(reader.read().size(), shown);
        }
    }

    // What the header reader cannot read goes to Qt's reader, whose size is the stored one: turned as its
    // orientation says. A TIFF whose width is a BYTE, which libtiff reads and the header reader does not.
    void qtReaderSizeIsTurnedToo()
    {
        QByteArray tiff = test::tiffWithOrientation({ 40, 30 }, 6);
        // The patch below works on little-endian numbers and would spoil a big-endian file.
        QVERIFY(tiff.startsWith("II"));
        // Bytes 4 to 7 of a TIFF hold the offset of its first directory, which begins with a
        // 2-byte entry count.
        const qsizetype directory = qFromLittleEndian<quint32>(tiff.constData() + 4);
        const int entries = qFromLittleEndian<quint16>(tiff.constData() + directory);
        bool patched = false;
        for (int i = 0; i < entries; ++i) {
            // Entries take 12 bytes each: tag, type, count and value, of 2, 2, 4 and 4 bytes. Tag
            // 256 is the width, and its type sits 2 bytes in. The width 40 fits into one byte, so
            // it survives the change of type.
            char* entry = tiff.data() + directory + 2 + 12 * i;
            if (qFromLittleEndian<quint16>(entry) == 256) {
                qToLittleEndian<quint16>(1, entry + 2); // BYTE: the width's low byte comes first
                patched = true;
            }
        }
        QVERIFY(patched);
        // Proves that the header reader gives up on this file. If it ever learns to read a BYTE
        // width, the probe no longer needs Qt's reader here and the test wants another fixture.
        QVERIFY(!readHeaderSize(tiff));
        const ProbeResult probe = probeImageSize(write(QStringLiteral("byte.tif"), tiff));
        QVERIFY2(probe.error.isEmpty(), qPrintable(probe.error));
        QCOMPARE(probe.size, QSize(30, 40));
    }

    // The frame header lies near the front, so losing half of the coded data must cost the picture
    // only, not its size.
    void damagedBodyStillHasItsSize()
    {
        QByteArray jpeg = test::qtImage({ 300, 200 }, "jpg");
        jpeg.truncate(jpeg.size() / 2);
        QCOMPARE(probeImageSize(write(QStringLiteral("half.jpg"), jpeg)).size, QSize(300, 200));
    }

    void unreadable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray png = test::qtImage({ 10, 10 }, "png");
        const QByteArray jpeg = test::qtImage({ 10, 10 }, "jpg");
        QTest::newRow("zero bytes") << "empty.png" << QByteArray();
        // Signature, chunk length, chunk type and width take exactly 20 bytes, so the cut falls
        // just before the height.
        QTest::newRow("truncated PNG header") << "cut.png" << png.left(20);
        QTest::newRow("truncated JPEG header") << "cut.jpg" << jpeg.left(100);
        QTest::newRow("text named .jpg") << "text.jpg" << QByteArray("this is not a picture\n");
        QTest::newRow("text with another extension") << "notes.txt" << QByteArray("plain text\n");
        QTest::newRow("JPEG markers only") << "markers.jpg" << QByteArray("\xff\xd8\xff\xd9", 4);
        // QSize counts 0 by 0 as valid, so passing the stored size through would fail the test: a
        // zero size has to be turned into an error.
        QTest::newRow("GIF of zero size") << "zero.gif" << test::gifImage({ 0, 0 }, 0);
        // The directory offset reads 0x7FFFFFFF, close to 2 GiB, in a file of 8 bytes. Seeking
        // there must fail cleanly, and adding to it must not overflow a 32-bit number. The length
        // is explicit because of the NUL after the star.
        QTest::newRow("TIFF directory outside the file") << "far.tif" << QByteArray("II*\0\xff\xff\xff\x7f", 8);
    }

    void unreadable()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = write(name, bytes);
        const ProbeResult probe = probeImageSize(path);
        QVERIFY2(!probe.size.isValid(), qPrintable(name));
        QVERIFY(!probe.error.isEmpty());
        QVERIFY(!readHeaderSize(bytes));
    }

    // A file that cannot be opened is reported in the result, the same way as one that cannot be
    // read as a picture.
    void missingFile()
    {
        const ProbeResult probe = probeImageSize(m_dir.filePath(QStringLiteral("gone.png")));
        QVERIFY(!probe.size.isValid());
        QVERIFY(!probe.error.isEmpty());
    }

    void everyPrefixOfEveryFixtureIsSafe()
    {
        // Each prefix lives in a heap block of its own, so the sanitizers catch any read past the end.
        const QByteArray fixtures[] = { test::qtImage({ 8, 8 }, "png"), test::jpegWithThumbnail({ 8, 8 }, { 4, 4 }),
            test::coreBmpImage({ 3, 3 }), test::gifImage({ 2, 2 }, 2), test::tiffImage({ { 4, 4 } }, true),
            test::qtImage({ 8, 8 }, "webp", 100), test::qtImage({ 8, 8 }, "webp", 75, true) };
        int sized = 0;
        for (const QByteArray& fixture : fixtures) {
            // Runs from the empty prefix up to 200 bytes, or the whole fixture if it is shorter.
            // The cap keeps the run short.
            for (qsizetype length = 0; length <= std::min<qsizetype>(fixture.size(), 200); ++length) {
                const QByteArray prefix(fixture.constData(), length);
                // Whether a given prefix yields a size is left open, since a short one may already
                // hold the whole header; the reader just has to return.
                if (readHeaderSize(prefix))
                    ++sized;
            }
            QVERIFY(readHeaderSize(fixture));
        }
        // Guards against a loop that proves nothing: some prefixes must have been long enough to
        // get through to a size.
        QVERIFY(sized > 0);
    }
};

QTEST_GUILESS_MAIN(TestImageHeader)
#include "tst_image_header.moc"
