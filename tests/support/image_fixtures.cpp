/*
 * Builds image files in memory, either by having Qt encode a computed pattern or by laying down a
 * format's fields one by one with put16() and put32(). Some fixtures combine the two: they take a
 * finished file from qtImage() or gifImage(), then patch header fields at fixed offsets or insert
 * segments. Lengths, offsets and checksums must change together with the bytes they describe. The
 * functions share no state.
 */
#include "image_fixtures.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

namespace mirevo::test {

namespace {

// Each colour channel follows its own formula, so a flipped or turned picture can be told apart.
// With `alpha`, opacity is (x + y) modulo 256, which leaves the top-left pixel fully transparent.
QImage pattern(QSize size, bool alpha)
{
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba((x * 7) & 0xFF, (y * 5) & 0xFF, (x ^ y) & 0xFF, alpha ? (x + y) & 0xFF : 255));
    }
    return image;
}

void put16(QByteArray& b, quint32 v, bool bigEndian = false)
{
    char bytes[2];
    bigEndian ? qToBigEndian(quint16(v), bytes) : qToLittleEndian(quint16(v), bytes);
    b.append(bytes, 2);
}

void put32(QByteArray& b, quint32 v, bool bigEndian = false)
{
    char bytes[4];
    bigEndian ? qToBigEndian(v, bytes) : qToLittleEndian(v, bytes);
    b.append(bytes, 4);
}

// The CRC-32 that PNG uses, worked out low bit first. (0 - (crc & 1)) is all ones when the low bit
// is set and zero otherwise, so the polynomial is mixed in without a branch.
quint32 crc32(QByteArrayView data)
{
    quint32 crc = 0xFFFFFFFF;
    for (char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

} // namespace

QByteArray qtImage(QSize size, const char* format, int quality, bool alpha, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(pattern(size, alpha)))
        qFatal("cannot write %s: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

QByteArray gifImage(QSize size, int frames)
{
    QByteArray b("GIF89a");
    put16(b, quint32(size.width()));
    put16(b, quint32(size.height()));
    b.append(char(0x81)); // global colour table of four entries
    b.append('\0');
    b.append('\0');
    b.append(QByteArray::fromHex("000000ff0000ffffff0000ff"));
    if (frames > 1)
        b.append(QByteArray::fromHex("21ff0b4e45545343415045322e300301000000")); // loop forever
    for (int f = 0; f < frames; ++f) {
        b.append(QByteArray::fromHex("21f904000a0000"
                                     "00")); // 0.1 s a frame
        b.append(char(0x2C));
        put16(b, 0);
        put16(b, 0);
        put16(b, quint32(size.width()));
        put16(b, quint32(size.height()));
        b.append('\0');
        // Three-bit codes that never grow: a clear code before every pair of pixels.
        b.append(char(2));
        // For two-bit pixels, code 4 clears the table and 5 ends the data. Codes are packed from
        // the low bit up: frame 0 begins 4, 0, 1, giving 4 + 0 * 8 + 1 * 64 = 68, so the first
        // byte is 0x44 and one bit carries over.
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        auto code = [&](quint32 c) {
            bits |= c << count;
            count += 3;
            while (count >= 8) {
                data.append(char(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        const int pixels = size.width() * size.height();
        for (int p = 0; p < pixels; ++p) {
            // A decoder adds a table entry with each pixel after the first that follows a clear.
            // Clearing after every second pixel stops the table short of eight entries, where
            // codes would widen to four bits.
            if (p % 2 == 0)
                code(4);
            code(quint32((p + f) % 4));
        }
        code(5);
        if (count > 0)
            data.append(char(bits & 0xFF));
        // A block's length is one byte, hence at most 255. A 16 by 16 frame takes 256 pixels, 128
        // clears and the end code: 385 codes of three bits, or 145 bytes in one block.
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            b.append(char(block.size()));
            b.append(block);
        }
        b.append('\0');
    }
    b.append(';');
    return b;
}

QByteArray tiffImage(QList<QSize> pages, bool bigEndian, int orientation, quint16 orientationType)
{
    QByteArray b(bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4));
    put32(b, 0, bigEndian); // first directory, filled in below
    QList<quint32> pixelOffsets;
    for (const QSize& page : pages) {
        pixelOffsets << quint32(b.size());
        b.append(QByteArray(page.width() * page.height(), char(0x80)));
    }
    // Where the next directory's offset is to be written: first the header's field at 4, then the
    // last four bytes of the directory before. The final link stays 0, which ends the chain.
    qsizetype nextLink = 4;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // Directories start at even offsets: a single 3 by 1 page ends at 8 + 3 = 11, so one byte
        // of padding puts its directory at 12.
        if (b.size() % 2)
            b.append('\0');
        const auto here = quint32(b.size());
        bigEndian ? qToBigEndian(here, b.data() + nextLink) : qToLittleEndian(here, b.data() + nextLink);
        const QSize page = pages[i];
        struct Entry {
            quint16 tag, type;
            quint32 value;
        };
        QList<Entry> entries = {
            { 256, 4, quint32(page.width()) },
            { 257, 3, quint32(page.height()) },
            { 258, 3, 8 },
            { 259, 3, 1 },
            { 262, 3, 1 },
            { 273, 4, pixelOffsets[i] },
            { 277, 3, 1 },
            { 278, 4, quint32(page.height()) },
            { 279, 4, quint32(page.width() * page.height()) },
        };
        // Entries must stand in ascending tag order; index 6 falls between 273 and 277.
        if (orientation > 0)
            entries.insert(6, { 274, orientationType, quint32(orientation) });
        put16(b, quint32(entries.size()), bigEndian);
        for (const Entry& e : entries) {
            put16(b, e.tag, bigEndian);
            put16(b, e.type, bigEndian);
            put32(b, 1, bigEndian);
            // A SHORT fills the first two bytes of the four-byte value field. Written as 32 bits
            // in a big-endian file, it would land in the last two and read as 0.
            if (e.type == 3) {
                put16(b, e.value, bigEndian);
                put16(b, 0, bigEndian);
            } else {
                put32(b, e.value, bigEndian);
            }
        }
        nextLink = b.size();
        put32(b, 0, bigEndian);
    }
    return b;
}

QByteArray coreBmpImage(QSize size)
{
    // Rows are padded to a multiple of four bytes: width 5 needs 15 and takes 16.
    const int rowBytes = (size.width() * 3 + 3) & ~3;
    QByteArray b("BM");
    put32(b, quint32(26 + rowBytes * size.height()));
    put32(b, 0);
    put32(b, 26);
    put32(b, 12);
    put16(b, quint32(size.width()));
    put16(b, quint32(size.height()));
    put16(b, 1);
    put16(b, 24);
    b.append(QByteArray(rowBytes * size.height(), char(0x40)));
    return b;
}

QByteArray topDownBmpImage(QSize size)
{
    QByteArray b = qtImage(size, "bmp");
    // The height field lies 8 bytes into the header that follows the 14-byte file header. The rows
    // themselves stay put, so the picture decodes upside down compared with qtImage()'s.
    qToLittleEndian(qint32(-size.height()), b.data() + 22);
    return b;
}

QByteArray jpegWithThumbnail(QSize size, QSize thumbnail)
{
    const QByteArray main = qtImage(size, "jpg");
    const QByteArray thumb = qtImage(thumbnail, "jpg");

    // APP1 "Exif": a little-endian TIFF header and an empty directory, then the thumbnail's bytes.
    QByteArray exif("Exif\0\0", 6);
    exif.append(QByteArray("II*\0\x08\0\0\0\0\0\0\0\0\0", 14));
    exif.append(thumb);
    QByteArray xmp("http://ns.adobe.com/xap/1.0/\0", 29);
    xmp.append(QByteArray(40000, ' '));

    QByteArray b = main.left(2);
    for (const QByteArray& payload : { exif, xmp }) {
        b.append(char(0xFF));
        b.append(char(0xE1));
        char length[2];
        // The length counts its own two bytes but not the marker: the 40029 bytes of `xmp` give
        // 40031. Being 16 bits wide, it limits a payload to 65533 bytes.
        qToBigEndian(quint16(payload.size() + 2), length);
        b.append(length, 2);
        b.append(payload);
    }
    b.append(main.mid(2));
    return b;
}

QByteArray pngHeaderOnly(QSize size)
{
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    // The type goes into `chunk` because the checksum covers type and data; the length, 13, counts
    // the data alone.
    QByteArray chunk("IHDR");
    put32(chunk, quint32(size.width()), true);
    put32(chunk, quint32(size.height()), true);
    chunk.append(QByteArray::fromHex("0802000000")); // 8-bit RGB
    put32(b, 13, true);
    b.append(chunk);
    put32(b, crc32(chunk), true);
    // An empty data chunk and the end: enough for a decoder to stop after the header.
    for (const char* type : { "IDAT", "IEND" }) {
        put32(b, 0, true);
        b.append(type);
        put32(b, crc32(type), true);
    }
    return b;
}

QByteArray jpegWithOrientation(QSize size, int orientation)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < size.height() / 2; ++y) {
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpg", 95);
    // APP1 "Exif": a little-endian TIFF header and one directory with the orientation tag alone.
    QByteArray exif("Exif\0\0", 6);
    exif.append(QByteArray("II*\0\x08\0\0\0", 8));
    // One entry: tag 0x0112, type 3, count 1. The orientation is the low byte of its value; the
    // seven zeros after it complete the value field and the empty link to a next directory.
    exif.append(QByteArray("\x01\0\x12\x01\x03\0\x01\0\0\0", 10));
    exif.append(char(orientation));
    exif.append(QByteArray("\0\0\0\0\0\0\0", 7));
    QByteArray segment("\xff\xe1", 2);
    segment.append(char((exif.size() + 2) >> 8));
    segment.append(char((exif.size() + 2) & 0xff));
    segment.append(exif);
    return jpeg.insert(2, segment);
}

} // namespace mirevo::test

namespace mirevo::test {

QByteArray pngWithJunkData(QSize size)
{
    QByteArray png = qtImage(size, "png");
    const qsizetype data = png.indexOf("IDAT");
    // Starts after the four type bytes and stops before the 12-byte end chunk, so the first data
    // chunk keeps its length and type and the file still ends properly.
    for (qsizetype i = data + 4; data >= 0 && i < std::min(png.size() - 12, data + 400); ++i)
        png[i] = char(i * 31);
    return png;
}

QByteArray claimingSize(const char* format, QSize claimed, bool progressive)
{
    const QByteArrayView kind(format);
    if (kind == "jpg") {
        QByteArray b = qtImage({ 64, 64 }, "jpg", -1, false, progressive);
        // Looks for the frame header: marker, two length bytes, one precision byte, then height
        // before width. The range takes in baseline and progressive frames but not 0xC4, the
        // Huffman tables. Without a match, control reaches the qFatal() at the end.
        for (qsizetype i = 2; i + 9 < b.size(); ++i) {
            const quint8 code = quint8(b[i + 1]);
            if (quint8(b[i]) == 0xFF && code >= 0xC0 && code <= 0xC2) {
                qToBigEndian(quint16(claimed.height()), b.data() + i + 5);
                qToBigEndian(quint16(claimed.width()), b.data() + i + 7);
                return b;
            }
        }
    } else if (kind == "png") {
        QByteArray b = qtImage({ 64, 64 }, "png");
        qToBigEndian(quint32(claimed.width()), b.data() + 16);
        qToBigEndian(quint32(claimed.height()), b.data() + 20);
        // The new size needs a new checksum, taken over the 4 type and 13 data bytes from offset
        // 12 and stored right behind them, at 29.
        qToBigEndian(crc32(QByteArrayView(b).sliced(12, 17)), b.data() + 29);
        return b;
    } else if (kind == "gif") {
        QByteArray b = gifImage({ 16, 16 }, 1);
        qToLittleEndian(quint16(claimed.width()), b.data() + 6);
        qToLittleEndian(quint16(claimed.height()), b.data() + 8);
        // The search skips the 13 bytes of signature and screen fields, since a claimed width of
        // 44 would itself put a comma byte there.
        const qsizetype descriptor = b.indexOf(',', 13);
        qToLittleEndian(quint16(claimed.width()), b.data() + descriptor + 5);
        qToLittleEndian(quint16(claimed.height()), b.data() + descriptor + 7);
        return b;
    } else if (kind == "webp") {
        // A still image whose extended header claims a canvas of any size.
        const QByteArray image = qtImage({ 64, 64 }, "webp");
        QByteArray body("WEBPVP8X");
        put32(body, 10);
        put32(body, 0);
        // Sides are stored less one, in 24 bits: 16384 becomes 16383, the bytes FF 3F 00.
        for (const int side : { claimed.width() - 1, claimed.height() - 1 }) {
            char bytes[4];
            qToLittleEndian(quint32(side), bytes);
            body.append(bytes, 3);
        }
        body.append(image.mid(12));
        QByteArray b("RIFF");
        put32(b, quint32(body.size()));
        return b + body;
    }
    qFatal("no fixture claims a size in %s", format);
}

} // namespace mirevo::test
