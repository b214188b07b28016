#include "imagelist/image_probe.h"
#include "png_writer.h"
#include "support/exif_fixtures.h"
#include "support/files.h"
#include "support/image_fixtures.h"
#include "thumbs/image_file.h"
#include "thumbs/png_decode.h"
#include "thumbs/thumbnails.h"
#include "thumbs/tiff_decode.h"
#include "thumbs/webp_decode.h"
#include "thumbs/whole_decode.h"
#include "tiff_writer.h"
#include "webp_writer.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <zlib.h>

using namespace mirevo;
using thumbs::Decoded;

Q_DECLARE_METATYPE(mirevo::test::PngKind)
Q_DECLARE_METATYPE(mirevo::test::TiffKind)

namespace {

// Smooth areas, fine detail that a careless average would smear, and transparency that runs across the picture.
QImage picture(QSize size, bool alpha)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int detail = ((x / 3 + y / 2) % 2) * 60;
            line[x] = qRgba(x * 255 / size.width(), (y * 200 / size.height() + detail) % 256,
                (x + y) * 255 / (size.width() + size.height()), alpha ? 255 - x * 255 / size.width() : 255);
        }
    }
    return image;
}

// The mean absolute difference of two pictures' 8-bit premultiplied channels.
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double total = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            total += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                + std::abs(qBlue(p[col]) - qBlue(q[col])) + std::abs(qAlpha(p[col]) - qAlpha(q[col]));
        }
    }
    return total / (4.0 * x.width() * x.height());
}

// A PNG with each chunk's checksum worked out again over what it now holds.
QByteArray withChunkChecksumsRemade(QByteArray png)
{
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        if (at + 12 + length > png.size())
            break;
        const auto* typeAndData = reinterpret_cast<const Bytef*>(png.constData() + at + 4);
        qToBigEndian(quint32(crc32(0, typeAndData, uInt(length + 4))), png.data() + at + 8 + length);
        at += 12 + length;
    }
    return png;
}

QByteArray encoded(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("cannot write %s", format);
    return bytes;
}

const char* statusName(Decoded::Status status)
{
    switch (status) {
    case Decoded::Status::Done:
        return "done";
    case Decoded::Status::NotHandled:
        return "not handled";
    case Decoded::Status::Damaged:
        return "damaged";
    case Decoded::Status::Failed:
        return "failed";
    case Decoded::Status::Unreadable:
        return "unreadable";
    }
    return "?";
}

} // namespace

class TestPictureDecoders : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& bytes) { return test::writeFileIn(m_dir, name, bytes); }

    // The picture the thumbnail is made of agrees with the whole decode: outcome, size and colour space with
    // today's path, pixels with Qt's decode of the full image scaled in 8 bits, since Qt's scaled read squares the
    // alpha of 16-bit PNGs and samples indexed ones at the nearest pixel.
    void compareWithWholeDecode(const QString& path, int box)
    {
        const Decoded ours = thumbs::decodePicture(path, box);
        const Decoded whole = thumbs::decodeWhole(path, box, thumbs::DefaultDecodeBudget);
        QCOMPARE(statusName(ours.status), statusName(whole.status));
        QCOMPARE(ours.image.size(), whole.image.size());
        QCOMPARE(ours.image.colorSpace(), whole.image.colorSpace());
        QCOMPARE(ours.image.hasAlphaChannel(), whole.image.hasAlphaChannel());
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage full = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage reference
            = full.scaled(thumbs::fitted(full.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double difference = meanDifference(ours.image, reference);
        QVERIFY2(difference < 2, qPrintable(QString::number(difference)));
    }

private slots:
    // The picture of the list, the grid, the preview and the page's thumbnail is turned as the listed size says,
    // whichever decoder makes it: browsers turn JPEGs and PNGs as their EXIF says, and not WebPs.
    void turnedAsTheListSays_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("turned");
        const QSize stored(80, 40);
        test::PngKind interlaced;
        interlaced.interlaced = true;
        for (int o = 1; o <= 8; ++o) {
            const QByteArray block = test::orientationBlock(o);
            const bool quarter = o >= 5;
            QTest::addRow("JPEG, orientation %d", o) << "o.jpg" << test::jpegWithExif(block, stored) << quarter;
            QTest::addRow("PNG, orientation %d", o) << "o.png" << test::pngWithExif(block, stored) << quarter;
            QTest::addRow("interlaced PNG, orientation %d", o)
                << "i.png" << test::withExifChunk(test::pngOf(picture(stored, false), interlaced), block) << quarter;
            QTest::addRow("TIFF, orientation %d", o) << "o.tif" << test::tiffWithOrientation(stored, o) << quarter;
            QTest::addRow("WebP, orientation %d", o) << "o.webp" << test::webpWithExif(block, false, stored) << false;
        }
    }

    void turnedAsTheListSays()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, turned);
        const QString path = write(name, bytes);
        const QSize listed = imagelist::probeImageSize(path).size;
        QCOMPARE(listed, turned ? QSize(40, 80) : QSize(80, 40));
        const Decoded picture = thumbs::decodePicture(path, 256);
        QCOMPARE(statusName(picture.status), "done");
        QCOMPARE(picture.image.size(), listed);
    }

    void pngKinds_data()
    {
        QTest::addColumn<test::PngKind>("kind");
        QTest::addColumn<bool>("alpha"); // of the picture stored
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("box");
        const QSize large(1601, 1203); // reduced by 6 for a box of 128, with blocks cut at the edges
        using K = test::PngKind;
        QTest::newRow("RGB, 8 bits") << K { .colorType = 2 } << false << large << 128;
        QTest::newRow("RGBA, 8 bits") << K { .colorType = 6 } << true << large << 128;
        QTest::newRow("RGB, 16 bits") << K { .colorType = 2, .bitDepth = 16 } << false << large << 128;
        QTest::newRow("RGBA, 16 bits") << K { .colorType = 6, .bitDepth = 16 } << true << large << 128;
        QTest::newRow("grey, 8 bits") << K { .colorType = 0 } << false << large << 128;
        QTest::newRow("grey, 16 bits") << K { .colorType = 0, .bitDepth = 16 } << false << large << 128;
        QTest::newRow("grey, 1 bit") << K { .colorType = 0, .bitDepth = 1 } << false << large << 128;
        QTest::newRow("grey, 4 bits") << K { .colorType = 0, .bitDepth = 4 } << false << large << 128;
        QTest::newRow("grey and alpha, 8 bits") << K { .colorType = 4 } << true << large << 128;
        QTest::newRow("grey and alpha, 16 bits") << K { .colorType = 4, .bitDepth = 16 } << true << large << 128;
        QTest::newRow("palette, 8 bits") << K { .colorType = 3 } << false << large << 128;
        QTest::newRow("palette, 2 bits") << K { .colorType = 3, .bitDepth = 2 } << false << large << 128;
        QTest::newRow("palette with transparent entries")
            << K { .colorType = 3, .transparentColor = true } << false << large << 128;
        QTest::newRow("grey with a transparent grey")
            << K { .colorType = 0, .transparentColor = true } << false << large << 128;
        QTest::newRow("grey, 16 bits, with a transparent grey")
            << K { .colorType = 0, .bitDepth = 16, .transparentColor = true } << false << large << 128;
        QTest::newRow("RGB with a transparent colour")
            << K { .colorType = 2, .transparentColor = true } << false << large << 128;
        QTest::newRow("gamma") << K { .colorType = 2, .gamma = 1 / 1.8 } << false << large << 128;
        QTest::newRow("gamma and primaries")
            << K { .colorType = 2, .gamma = 1 / 2.2, .primaries = true } << false << large << 128;
        QTest::newRow("sRGB mark") << K { .colorType = 2, .srgb = true } << false << large << 128;
        QTest::newRow("ICC profile") << K { .colorType = 2,
            .iccProfile = QColorSpace(QColorSpace::AdobeRgb).iccProfile() }
                                     << false << large << 128;
        QTest::newRow("interlaced, decoded whole") << K { .colorType = 2, .interlaced = true } << false << large << 128;
        QTest::newRow("interlaced, 16 bits with alpha")
            << K { .colorType = 6, .bitDepth = 16, .interlaced = true } << true << large << 128;
        QTest::newRow("smaller than the box") << K { .colorType = 6, .bitDepth = 16 } << true << QSize(90, 70) << 128;
        QTest::newRow("a long strip") << K { .colorType = 0, .bitDepth = 16 } << false << QSize(3000, 20) << 64;
        QTest::newRow("a tall strip") << K { .colorType = 4 } << true << QSize(9, 2500) << 256;
        QTest::newRow("one pixel") << K { .colorType = 0 } << false << QSize(1, 1) << 256;
    }

    void pngKinds()
    {
        QFETCH(test::PngKind, kind);
        QFETCH(bool, alpha);
        QFETCH(QSize, size);
        QFETCH(int, box);
        const QString path
            = write(QStringLiteral("%1.png").arg(QTest::currentDataTag()), test::pngOf(picture(size, alpha), kind));
        compareWithWholeDecode(path, box);
    }

    // Cut short or spoilt, a file is damaged for the row reader as for the whole decode; nothing hangs or crashes.
    void damagedPngs_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("status");
        const QByteArray png = test::pngOf(picture({ 800, 600 }, true), { .colorType = 6, .bitDepth = 16 });
        QTest::newRow("only the signature and header") << png.left(33) << "damaged";
        QTest::newRow("cut in the header") << png.left(20) << "damaged";
        QTest::newRow("cut in the pixels") << png.left(png.size() / 2) << "damaged";
        QTest::newRow("cut before the end chunk") << png.left(png.size() - 12) << "damaged";
        QTest::newRow("junk for pixels") << test::pngWithJunkData({ 300, 200 }) << "damaged";
        QTest::newRow("a header with no pixels") << test::pngHeaderOnly({ 5000, 4000 }) << "damaged";
        QByteArray flipped = png;
        flipped[png.size() / 3] = char(flipped[png.size() / 3] ^ 0x55);
        QTest::newRow("a bit flipped in the pixels") << flipped << "damaged";
    }

    // The zlib checksum of the pixels is not checked: the chunks' checksums guard the data, and a file whose
    // zlib checksum alone is wrong (a faulty writer) shows its pixels.
    void zlibChecksumLeftToTheChunks()
    {
        const QImage image = picture({ 300, 200 }, false);
        QByteArray png = test::pngOf(image, { .colorType = 2 });
        const qsizetype end = png.lastIndexOf("IEND") - 4; // past the last data chunk's checksum
        png[end - 5] = char(png[end - 5] ^ 0x01); // the zlib stream's last byte: its checksum
        png = withChunkChecksumsRemade(png);
        const QString path = write(QStringLiteral("zlib checksum.png"), png);
        const Decoded ours = thumbs::decodePicture(path, 128);
        QCOMPARE(statusName(ours.status), "done");
        QVERIFY(
            meanDifference(ours.image, image.scaled(ours.image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
            < 3);
    }

    void damagedPngs()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, status);
        const QString path = write(QStringLiteral("damaged %1.png").arg(QTest::currentDataTag()), bytes);
        QCOMPARE(statusName(thumbs::decodeWhole(path, 128, thumbs::DefaultDecodeBudget).status), qPrintable(status));
        QCOMPARE(statusName(thumbs::decodePicture(path, 128).status), qPrintable(status));
        bool damaged = false;
        QVERIFY(!thumbs::makeThumbnail(path, 128, thumbs::DefaultDecodeBudget, &damaged));
        QCOMPARE(damaged, status == u"damaged");
    }

    void webpKinds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("box");
        const QImage opaque = picture({ 1601, 1203 }, false);
        const QImage transparent = picture({ 1601, 1203 }, true);
        QImage profiled = opaque;
        profiled.setColorSpace(QColorSpace::AdobeRgb);
        QTest::newRow("lossy") << encoded(opaque, "webp", 80) << 128;
        QTest::newRow("lossless") << encoded(opaque, "webp", 100) << 128;
        QTest::newRow("lossy with alpha") << encoded(transparent, "webp", 80) << 128;
        QTest::newRow("lossless with alpha") << encoded(transparent, "webp", 100) << 128;
        QTest::newRow("with an ICC profile") << encoded(profiled, "webp", 80) << 128;
        QTest::newRow("less than twice the box") << encoded(opaque, "webp", 80) << 1000;
        QTest::newRow("smaller than the box") << encoded(picture({ 90, 70 }, true), "webp", 80) << 128;
        QTest::newRow("a long strip") << encoded(picture({ 3000, 20 }, false), "webp", 80) << 64;
        using F = test::WebPFrame;
        QTest::newRow("animated: its first frame")
            << test::animatedWebP({ 400, 300 }, { F { transparent.scaled(400, 300) }, F { opaque.scaled(400, 300) } })
            << 128;
        // Placed where the scaled canvas has whole pixels for it, so that the edges compare.
        QTest::newRow("animated: a lossless frame at an offset, the rest transparent")
            << test::animatedWebP({ 400, 300 }, { F { opaque.scaled(120, 80), { 200, 100 } } }) << 100;
        QTest::newRow("animated: a lossy frame with alpha at an offset")
            << test::animatedWebP({ 400, 300 }, { F { transparent.scaled(160, 120), { 40, 20 }, 80 } }) << 100;
        QTest::newRow("animated: a lossy frame over the canvas") << test::animatedWebP(
            { 400, 300 }, { F { opaque.scaled(400, 300), {}, 80 }, F { transparent.scaled(400, 300) } })
                                                                 << 128;
    }

    void webpKinds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, box);
        compareWithWholeDecode(write(QStringLiteral("%1.webp").arg(QTest::currentDataTag()), bytes), box);
    }

    void damagedWebPs_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray lossy = encoded(picture({ 800, 600 }, true), "webp", 80);
        const QByteArray lossless = encoded(picture({ 800, 600 }, false), "webp", 100);
        QTest::newRow("lossy, cut in the header") << lossy.left(24);
        QTest::newRow("lossy, only the headers") << lossy.left(40);
        QTest::newRow("lossy, cut in half") << lossy.left(lossy.size() / 2);
        QTest::newRow("lossy, last byte missing") << lossy.left(lossy.size() - 1);
        QTest::newRow("lossless, cut in half") << lossless.left(lossless.size() / 2);
        QByteArray spoilt = lossless;
        for (qsizetype i = 100; i < 200; ++i)
            spoilt[i] = char(0xFF);
        QTest::newRow("lossless, junk in the pixels") << spoilt;
    }

    // As with PNGs: whatever Qt's reader calls damaged, the scaled decode does too.
    void damagedWebPs()
    {
        QFETCH(QByteArray, bytes);
        const QString path = write(QStringLiteral("damaged %1.webp").arg(QTest::currentDataTag()), bytes);
        const Decoded whole = thumbs::decodeWhole(path, 128, thumbs::DefaultDecodeBudget);
        QCOMPARE(statusName(thumbs::decodePicture(path, 128).status), statusName(whole.status));
        QCOMPARE(statusName(whole.status), "damaged");
    }

    void tiffKinds_data()
    {
        QTest::addColumn<test::TiffKind>("kind");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("box");
        const QSize large(1601, 1203);
        using K = test::TiffKind;
        QTest::newRow("RGB, 8 bits") << K {} << false << large << 128;
        QTest::newRow("RGB, 16 bits, deflate") << K { .bits = 16, .compression = 8 } << false << large << 128;
        QTest::newRow("RGBA, 8 bits, LZW") << K { .alpha = true, .compression = 5 } << true << large << 128;
        QTest::newRow("RGBA, 16 bits") << K { .bits = 16, .alpha = true } << true << large << 128;
        QTest::newRow("grey, 8 bits") << K { .grey = true } << false << large << 128;
        QTest::newRow("grey, 16 bits, deflate")
            << K { .bits = 16, .grey = true, .compression = 8 } << false << large << 128;
        QTest::newRow("grey and alpha: Qt's reader, which leaves out the alpha")
            << K { .grey = true, .alpha = true } << true << large << 128;
        QTest::newRow("one strip of every row, deflate")
            << K { .compression = 8, .rowsPerStrip = 1203 } << false << large << 128;
        QTest::newRow("one strip of every row, too large to hold: by rows")
            << K { .bits = 16, .alpha = true, .compression = 8, .rowsPerStrip = 1203 } << true << large << 128;
        QTest::newRow("strips of 128 rows, 16 bits, deflate with the predictor")
            << K { .bits = 16, .compression = 8, .predictor = 2, .rowsPerStrip = 128 } << false << large << 128;
        QTest::newRow("tiles, cut at the edges") << K { .tile = 256 } << false << large << 128;
        QTest::newRow("tiles, 16 bits with alpha, deflate")
            << K { .bits = 16, .alpha = true, .compression = 8, .tile = 128 } << true << large << 128;
        QTest::newRow("planes apart: Qt's reader") << K { .separatePlanes = true } << false << large << 128;
        QTest::newRow("ICC profile") << K { .iccProfile = QColorSpace(QColorSpace::AdobeRgb).iccProfile() } << false
                                     << large << 128;
        for (int orientation = 2; orientation <= 8; ++orientation)
            QTest::addRow("orientation %d", orientation) << K { .orientation = orientation } << false << large << 128;
        QTest::newRow("smaller than the box") << K { .bits = 16 } << false << QSize(90, 70) << 128;
        QTest::newRow("a long strip") << K { .grey = true } << false << QSize(3000, 20) << 64;
    }

    void tiffKinds()
    {
        QFETCH(test::TiffKind, kind);
        QFETCH(bool, alpha);
        QFETCH(QSize, size);
        QFETCH(int, box);
        const QString path
            = write(QStringLiteral("%1.tif").arg(QTest::currentDataTag()), test::tiffOf(picture(size, alpha), kind));
        compareWithWholeDecode(path, box);
    }

    // A reduced copy at least the fitted size is read instead of the image: a copy drawn apart shows which.
    void tiffReducedCopies_data()
    {
        QTest::addColumn<QSize>("copy");
        QTest::addColumn<bool>("used");
        QTest::newRow("twice the box") << QSize(400, 300) << true;
        QTest::newRow("the fitted size") << QSize(200, 150) << true;
        QTest::newRow("below the fitted size") << QSize(100, 75) << false;
    }

    void tiffReducedCopies()
    {
        QFETCH(QSize, copy);
        QFETCH(bool, used);
        QImage green(copy, QImage::Format_ARGB32);
        green.fill(Qt::green);
        QImage red(1600, 1200, QImage::Format_ARGB32);
        red.fill(Qt::red);
        const QString path = write(QStringLiteral("copy %1.tif").arg(QTest::currentDataTag()),
            test::tiffOf(red, { .orientation = 6, .reducedCopy = green }));
        const Decoded decoded = thumbs::decodePicture(path, 200);
        QCOMPARE(statusName(decoded.status), "done");
        QCOMPARE(decoded.image.size(), QSize(150, 200)); // turned by the first directory's orientation
        const QRgb middle = decoded.image.pixel(75, 100);
        QCOMPARE(qGreen(middle) > 200 && qRed(middle) < 50, used);
        const thumbs::DecodeCost cost = thumbs::decodeCost(path, 200);
        QVERIFY(cost.bytes < cost.whole / 4);
    }

    void damagedTiffs_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QImage image = picture({ 800, 600 }, false);
        const QByteArray strips = test::tiffOf(image, { .compression = 8 });
        const QByteArray tiles = test::tiffOf(image, { .bits = 16, .compression = 8, .tile = 64 });
        // libtiff writes the directory after the pixels: cutting into the pixels leaves the directory whole.
        QByteArray cut = strips;
        cut.replace(8, strips.size() / 2, QByteArray(strips.size() / 2, '\0'));
        QTest::newRow("strips: zeros for compressed pixels") << cut;
        QByteArray junk = tiles;
        for (qsizetype i = 16; i < tiles.size() / 2; i += 7)
            junk[i] = char(0xA5);
        QTest::newRow("tiles: junk for compressed pixels") << junk;
        // One strip too large to hold whole: read by rows, which fail at the first that does not inflate.
        const QByteArray oneStrip = test::tiffOf(
            picture({ 1601, 1203 }, true), { .bits = 16, .alpha = true, .compression = 8, .rowsPerStrip = 1203 });
        QByteArray spoilt = oneStrip;
        for (qsizetype i = oneStrip.size() / 3; i < oneStrip.size() / 2; i += 5)
            spoilt[i] = char(0x5A);
        QTest::newRow("one strip read by rows: junk for compressed pixels") << spoilt;
    }

    // Pixel data that does not decode is damaged for the strip reader as for Qt's reader.
    void damagedTiffs()
    {
        QFETCH(QByteArray, bytes);
        const QString path = write(QStringLiteral("damaged %1.tif").arg(QTest::currentDataTag()), bytes);
        const Decoded whole = thumbs::decodeWhole(path, 128, thumbs::DefaultDecodeBudget);
        QCOMPARE(statusName(thumbs::decodePicture(path, 128).status), statusName(whole.status));
        QCOMPARE(statusName(whole.status), "damaged");
    }

    // The budget is charged, for a WebP or a TIFF that a decoder here reads at a smaller scale or by rows, what that
    // decoder holds: far less than the image, and not a byte less than the decoder asks for itself. Kinds that go
    // to Qt's reader are charged the whole image.
    void whatWebPsAndTiffsCost_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<double>("share"); // of the whole image's cost, at most
        const QSize large(1601, 1203);
        const QImage opaque = picture(large, false);
        const QImage transparent = picture(large, true);
        using K = test::TiffKind;
        QTest::newRow("lossy WebP: a few rows of macroblocks")
            << encoded(opaque, "webp", 80) << "webp" << large << true << 0.5;
        // Every pixel at four bytes against eight for the whole image: about half, and the fixed part on top.
        QTest::newRow("lossless WebP: every pixel")
            << encoded(opaque.scaled(800, 600), "webp", 100) << "webp" << QSize(800, 600) << true << 0.99;
        QTest::newRow("animated WebP: a first frame told by the first bytes, decoded to its place")
            << test::animatedWebP(large, { { opaque.scaled(400, 300), { 600, 400 }, 80 }, { opaque, {}, 80 } })
            << "webp" << large << true << 0.5;
        // libwebp's demuxer tells no frame that the first bytes do not hold whole.
        QTest::newRow("animated WebP: a first frame past the first bytes, the whole canvas")
            << test::animatedWebP(large, { { opaque, {}, 80 }, { opaque.scaled(400, 300), {}, 80 } }) << "webp" << large
            << false << 1.0;
        QTest::newRow("TIFF strips of 16 rows, 16 bits: one strip")
            << test::tiffOf(opaque, K { .bits = 16, .compression = 8 }) << "tif" << large << true << 0.5;
        QTest::newRow("TIFF of one strip too large to hold: a few rows")
            << test::tiffOf(transparent, K { .bits = 16, .alpha = true, .compression = 8, .rowsPerStrip = 1203 })
            << "tif" << large << true << 0.5;
        QTest::newRow("TIFF tiles, 16 bits with alpha: a row of tiles")
            << test::tiffOf(transparent, K { .bits = 16, .alpha = true, .compression = 8, .tile = 128 }) << "tif"
            << large << true << 0.5;
        QTest::newRow("TIFF planes apart: Qt's reader, whole")
            << test::tiffOf(opaque, K { .separatePlanes = true }) << "tif" << large << false << 1.0;
    }

    void whatWebPsAndTiffsCost()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, suffix);
        QFETCH(QSize, size);
        QFETCH(bool, streamed);
        QFETCH(double, share);
        const QString path = write(QStringLiteral("cost %1.%2").arg(QTest::currentDataTag(), suffix), bytes);
        const thumbs::DecodeCost cost = thumbs::decodeCost(path, 128);
        QCOMPARE(cost.size, size);
        QVERIFY(!cost.damaged && !cost.unreadable);
        const qint64 pixels = qint64(size.width()) * size.height();
        QVERIFY(cost.whole >= pixels * 4 + bytes.size());
        const QString figures = QStringLiteral("%1 of %2").arg(cost.bytes).arg(cost.whole);
        if (!streamed) {
            QCOMPARE(cost.bytes, cost.whole);
        } else {
            QVERIFY2(cost.bytes <= cost.whole * share, qPrintable(figures));
            // The decoder, given what it is charged and not a byte more, makes the picture; a byte less, it refuses.
            QCOMPARE(statusName(thumbs::decodePicture(path, 128, cost.bytes - 1).status), "failed");
        }
        QCOMPARE(statusName(thumbs::decodePicture(path, 128, cost.bytes).status), "done");
    }

    // What a decoder holds beyond the rest is charged: a TIFF's taller strips, decoded whole, and a lossless WebP's
    // every pixel against a lossy one's few rows.
    void whatHoldingMoreCosts()
    {
        const QImage image = picture({ 1601, 1203 }, false);
        const auto cost = [this](const QString& name, const QByteArray& bytes) {
            return thumbs::decodeCost(write(name, bytes), 128).bytes;
        };
        const qint64 short16
            = cost(QStringLiteral("strips of 16.tif"), test::tiffOf(image, { .bits = 16, .rowsPerStrip = 16 }));
        const qint64 tall128
            = cost(QStringLiteral("strips of 128.tif"), test::tiffOf(image, { .bits = 16, .rowsPerStrip = 128 }));
        // Uncompressed: the file's strips, as large as the decoded ones, are held as well; libtiff's records of the
        // strips, 76 against 10, a little less.
        QVERIFY2(tall128 - short16 >= 2 * qint64(112) * 1601 * 6 - (76 - 10) * 16,
            qPrintable(QStringLiteral("%1, %2").arg(short16).arg(tall128)));

        const QByteArray lossy = encoded(image, "webp", 80);
        const QByteArray lossless = encoded(image, "webp", 100);
        const qint64 rows = cost(QStringLiteral("lossy.webp"), lossy) - lossy.size();
        const qint64 pixels = cost(QStringLiteral("lossless.webp"), lossless) - lossless.size();
        QVERIFY2(pixels - rows >= qint64(1601) * 1203 * 4 - qint64(1601) * 3 * 16 * 4,
            qPrintable(QStringLiteral("%1, %2").arg(rows).arg(pixels)));
    }

    // A crafted animation claims a huge canvas for a frame of one pixel: its first frame is decoded to its place
    // on the canvas at the picture's scale, so that it costs what the picture does, not what the canvas would.
    void animationsOnAHugeCanvas_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("canvas");
        QTest::newRow("11500 x 11500, one frame of a pixel")
            << test::tinyFramesOnACanvas({ 11500, 11500 }, 1) << QSize(11500, 11500);
        QTest::newRow("11000 x 11000, 10,000 frames of a pixel")
            << test::tinyFramesOnACanvas({ 11000, 11000 }, 10000) << QSize(11000, 11000);
        QTest::newRow("16383 x 300, a frame at the far end")
            << test::animatedWebP({ 16383, 300 }, { { picture({ 64, 64 }, false), { 16318, 236 } } })
            << QSize(16383, 300);
    }

    void animationsOnAHugeCanvas()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, canvas);
        const QString path = write(QStringLiteral("canvas %1.webp").arg(QTest::currentDataTag()), bytes);
        const thumbs::DecodeCost cost = thumbs::decodeCost(path, 256);
        QCOMPARE(cost.size, canvas);
        QVERIFY2(cost.bytes < 32 << 20, qPrintable(QString::number(cost.bytes)));
        const Decoded decoded = thumbs::decodePicture(path, 256, cost.bytes);
        QCOMPARE(statusName(decoded.status), "done");
        QCOMPARE(decoded.image.size(), thumbs::fitted(canvas, 256));
        QVERIFY(decoded.image.hasAlphaChannel());
        QTemporaryDir out;
        const thumbs::MadeThumbnails made = thumbs::makeThumbnails({ path }, out.path());
        QVERIFY(made.tooLarge.isEmpty() && made.damaged.isEmpty());
        QVERIFY(!made.names[0].isEmpty());
    }

    // Tiles of a pixel or three, as files made elsewhere have them: read from the window of the file already
    // fetched, not with a read of the file for each tile.
    void tinyTiles_data()
    {
        QTest::addColumn<int>("tile");
        QTest::addColumn<QSize>("size");
        QTest::newRow("tiles of 1 pixel") << 1 << QSize(300, 200);
        QTest::newRow("tiles of 3 pixels, cut at the edges") << 3 << QSize(301, 200);
    }

    void tinyTiles()
    {
        QFETCH(int, tile);
        QFETCH(QSize, size);
        const QImage image = picture(size, false);
        const QByteArray bytes = test::tiffOfTinyTiles(image, tile);
        // Qt's reader refuses such tiles with this libtiff, read unmapped: the picture itself is the reference.
        const QString path = write(QStringLiteral("%1.tif").arg(QTest::currentDataTag()), bytes);
        const Decoded ours = thumbs::decodePicture(path, 128);
        QCOMPARE(statusName(ours.status), "done");
        QCOMPARE(ours.image.size(), thumbs::fitted(size, 128));
        const QImage reference = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                     .scaled(ours.image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double difference = meanDifference(ours.image, reference);
        QVERIFY2(difference < 2, qPrintable(QString::number(difference)));

        struct Counted : thumbs::MemoryBytes {
            using MemoryBytes::MemoryBytes;
            qint64 readAt(qint64 offset, char* out, qint64 length) override
            {
                ++reads;
                return MemoryBytes::readAt(offset, out, length);
            }
            int reads = 0;
        } source(bytes);
        const Decoded decoded = thumbs::decodeTiff(source, 128, thumbs::DefaultDecodeBudget);
        QCOMPARE(statusName(decoded.status), "done");
        const int tiles = ((size.width() + tile - 1) / tile) * ((size.height() + tile - 1) / tile);
        QVERIFY2(source.reads < 64, qPrintable(QStringLiteral("%1 reads for %2 tiles").arg(source.reads).arg(tiles)));
    }

    // A reduced copy is a shortcut the file offers, not the image: it is read only when it is of the image's shape
    // (within 1%) and no dearer to read, and when it does not read, the image is. The copy is green, the image grey.
    void reducedCopiesThatDoNotFit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("copyUsed");
        QImage grey(1200, 900, QImage::Format_ARGB32);
        grey.fill(QColor(128, 128, 128));
        QImage green(400, 300, QImage::Format_ARGB32);
        green.fill(Qt::green);
        using K = test::TiffKind;
        QTest::newRow("a good copy is used") << test::tiffOf(grey, K { .reducedCopy = green }) << true;
        QTest::newRow("a copy 0.7% off the shape is used")
            << test::tiffOf(grey, K { .reducedCopy = green.scaled(400, 302) }) << true;
        QTest::newRow("a damaged copy: the image")
            << test::withJunkPixels(test::tiffOf(grey, K { .compression = 8, .reducedCopy = green }), 1) << false;
        // One tile holds the copy, so that the directory stays whole with tiles that large.
        QByteArray hugeTiles = test::tiffOf(grey, K { .tile = 400, .reducedCopy = green });
        hugeTiles = test::withTagValue(hugeTiles, 1, 322, 65536);
        hugeTiles = test::withTagValue(hugeTiles, 1, 323, 65536);
        QTest::newRow("a copy in tiles of 65536 x 65536: the image") << hugeTiles << false;
        QTest::newRow("a copy of another shape: the image")
            << test::tiffOf(grey, K { .reducedCopy = green.scaled(800, 300) }) << false;
        QTest::newRow("a copy 1.7% off the shape: the image")
            << test::tiffOf(grey, K { .reducedCopy = green.scaled(400, 305) }) << false;
    }

    void reducedCopiesThatDoNotFit()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, copyUsed);
        const QString path = write(QStringLiteral("reduced %1.tif").arg(QTest::currentDataTag()), bytes);
        const Decoded decoded = thumbs::decodePicture(path, 200);
        QCOMPARE(statusName(decoded.status), "done");
        QCOMPARE(decoded.image.size(), QSize(200, 150));
        const QRgb middle = decoded.image.pixel(100, 75);
        if (copyUsed)
            QVERIFY(qGreen(middle) > 200 && qRed(middle) < 50);
        else
            QCOMPARE(QColor(middle), QColor(128, 128, 128));
        // The image, not its copy, decides the cost: no copy makes it too large.
        const thumbs::DecodeCost cost = thumbs::decodeCost(path, 200);
        QVERIFY2(!cost.damaged && cost.bytes <= cost.whole,
            qPrintable(QStringLiteral("%1 of %2").arg(cost.bytes).arg(cost.whole)));
        QTemporaryDir out;
        thumbs::MakeOptions options;
        options.box = 200;
        const thumbs::MadeThumbnails made = thumbs::makeThumbnails({ path }, out.path(), options);
        QVERIFY(made.tooLarge.isEmpty() && made.damaged.isEmpty());
        QVERIFY(!made.names[0].isEmpty());
    }

    // The row reader holds rows and the small picture: a large PNG costs a fraction of itself, so that several
    // decode side by side; an image that claims more than the budget whole is refused all the same.
    void whatAPngCosts_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<bool>("refused");
        QTest::newRow("24 megapixels") << QSize(6000, 4000) << false << false;
        QTest::newRow("96 megapixels") << QSize(12000, 8000) << false << false;
        QTest::newRow("interlaced: whole") << QSize(6000, 4000) << true << false;
        QTest::newRow("claims 100000 by 100000") << QSize(100000, 100000) << false << true;
    }

    void whatAPngCosts()
    {
        QFETCH(QSize, size);
        QFETCH(bool, interlaced);
        QFETCH(bool, refused);
        QByteArray header = test::pngHeaderOnly(size);
        if (interlaced) {
            header[28] = 1;
            // The header's checksum covers the interlace byte.
            const QByteArray chunk = header.mid(12, 17);
            quint32 crc = 0xFFFFFFFFu;
            for (char c : chunk) {
                crc ^= quint8(c);
                for (int k = 0; k < 8; ++k)
                    crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
            }
            qToBigEndian(crc ^ 0xFFFFFFFFu, header.data() + 29);
        }
        const QString path = write(QStringLiteral("cost %1.png").arg(QTest::currentDataTag()), header);
        const thumbs::DecodeCost cost = thumbs::decodeCost(path, 256);
        QCOMPARE(cost.size, size);
        const qint64 pixels = qint64(size.width()) * size.height();
        QVERIFY(cost.whole >= pixels * 4);
        if (interlaced)
            QCOMPARE(cost.bytes, cost.whole);
        else
            QVERIFY2(cost.bytes < 32 << 20, qPrintable(QString::number(cost.bytes)));

        QTemporaryDir out;
        const thumbs::MadeThumbnails made = thumbs::makeThumbnails({ path }, out.path());
        QCOMPARE(made.tooLarge.size(), refused ? 1 : 0);
        QCOMPARE(made.damaged.size(), refused ? 0 : 1);
    }
};

QTEST_GUILESS_MAIN(TestPictureDecoders)
#include "tst_picture_decoders.moc"
