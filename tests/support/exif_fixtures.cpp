/*
 * Writes EXIF blocks byte by byte and splices them into images encoded by Qt, so the pixels are
 * real and only the metadata is made by hand. The same block fits a JPEG, PNG or WebP; what
 * differs is the framing around it, with its own byte order, length rule, checksum or padding. The
 * byte order inside a block is independent of that framing. TIFF takes another way: Qt's writer
 * stores the orientation itself.
 */
#include "exif_fixtures.h"

#include "image_fixtures.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QSize>
#include <algorithm>

namespace mirevo::test {

namespace {

// Appends the low `width` bytes of `value` and drops higher ones: 0x8769 in two bytes is 87 69
// big-endian and 69 87 little-endian.
void put(QByteArray& out, quint32 value, int width, bool bigEndian)
{
    for (int i = 0; i < width; ++i) {
        const int shift = 8 * (bigEndian ? width - 1 - i : i);
        out.append(char((value >> shift) & 0xFF));
    }
}

void putBigEndian(QByteArray& out, quint32 value)
{
    put(out, value, 4, true);
}

// The checksum of a PNG chunk.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= quint8(c);
        // One bit at a time: `0 - (crc & 1)` is all ones or zero, so the polynomial is mixed in
        // only when the bit shifted out is 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

} // namespace

// Offsets count from the block's first byte. With only a 19-character original date, the EXIF
// directory is at 26, its values start at 26 + 2 + 12 + 4 = 44, and the block is 64 bytes long
// with the terminator.
QByteArray exifBlock(const ExifDates& dates)
{
    const bool be = dates.bigEndian;
    struct Text {
        quint16 tag;
        QByteArray value;
    };
    QList<Text> texts;
    // Listed by rising tag, the order TIFF requires of directory entries.
    for (const Text& t : { Text { 0x9003, dates.original }, Text { 0x9004, dates.digitized },
             Text { 0x9011, dates.offsetOriginal }, Text { 0x9291, dates.subSecOriginal } }) {
        // Tested before the terminator is added, since with it no value would be empty.
        if (!t.value.isEmpty())
            texts.append({ t.tag, t.value + '\0' });
    }
    QByteArray out(be ? "MM" : "II");
    put(out, 42, 2, be);
    put(out, 8, 4, be);
    // The first directory: one entry, the EXIF directory's place.
    const quint32 exifAt = 8 + 2 + 12 + 4;
    put(out, 1, 2, be);
    put(out, 0x8769, 2, be);
    put(out, 4, 2, be);
    put(out, 1, 4, be);
    put(out, exifAt, 4, be);
    put(out, 0, 4, be);
    quint32 valuesAt = exifAt + 2 + 12 * quint32(texts.size()) + 4;
    QByteArray values;
    put(out, quint32(texts.size()), 2, be);
    for (const Text& t : texts) {
        put(out, t.tag, 2, be);
        put(out, 2, 2, be);
        put(out, quint32(t.value.size()), 4, be);
        // Up to four bytes sit in the entry itself, longer values are replaced by their offset:
        // "123" with its terminator just fits, "+02:00" takes seven bytes and goes to the value
        // area.
        if (t.value.size() <= 4) {
            out.append(t.value.leftJustified(4, '\0'));
        } else {
            put(out, valuesAt + quint32(values.size()), 4, be);
            values.append(t.value);
            // Keeps the next value on an even offset, as TIFF asks; the entry's count leaves the
            // filler out.
            if (values.size() % 2)
                values.append('\0');
        }
    }
    put(out, 0, 4, be);
    return out + values;
}

QByteArray orientationBlock(int orientation, bool bigEndian)
{
    QByteArray out(bigEndian ? "MM" : "II");
    put(out, 42, 2, bigEndian);
    put(out, 8, 4, bigEndian);
    put(out, 1, 2, bigEndian);
    put(out, 0x0112, 2, bigEndian);
    put(out, 3, 2, bigEndian); // SHORT, left-justified in the value field
    put(out, 1, 4, bigEndian);
    // Two bytes and then two zeros, because a four-byte write would put a big-endian 6 at the
    // wrong end of the field: 00 00 00 06 instead of 00 06 00 00.
    put(out, quint32(orientation), 2, bigEndian);
    put(out, 0, 2, bigEndian);
    put(out, 0, 4, bigEndian);
    return out;
}

QByteArray tiffWithOrientation(QSize size, int orientation)
{
    // How Qt names each EXIF orientation; its TIFF writer stores it back as the number.
    constexpr QImageIOHandler::Transformation turns[]
        = { QImageIOHandler::TransformationNone, QImageIOHandler::TransformationMirror,
              QImageIOHandler::TransformationRotate180, QImageIOHandler::TransformationFlip,
              QImageIOHandler::TransformationFlipAndRotate90, QImageIOHandler::TransformationRotate90,
              QImageIOHandler::TransformationMirrorAndRotate90, QImageIOHandler::TransformationRotate270 };
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    // Numbers outside 1 to 8 go to the nearest end, so 0 is written as 1 and 9 as 8.
    writer.setTransformation(turns[std::clamp(orientation, 1, 8) - 1]);
    if (!writer.write(image))
        qFatal("cannot write a TIFF: %s", qPrintable(writer.errorString()));
    return bytes;
}

QByteArray jpegWithExif(const QByteArray& block, QSize size)
{
    const QByteArray jpeg = qtImage(size, "jpg");
    QByteArray segment("\xFF\xE1", 2);
    // The length counts itself and the six-byte prefix but not the marker, and is big-endian
    // whatever the block uses. Two bytes limit the block to 65527 bytes.
    put(segment, quint32(2 + 6 + block.size()), 2, true);
    segment.append(QByteArray("Exif\0\0", 6));
    segment.append(block);
    // The first two bytes are the start-of-image marker, which must stay in front.
    return jpeg.first(2) + segment + jpeg.sliced(2);
}

QByteArray pngWithExif(const QByteArray& block, QSize size)
{
    return withExifChunk(qtImage(size, "png"), block);
}

QByteArray withExifChunk(const QByteArray& png, const QByteArray& block)
{
    // After IHDR: signature (8) + length, type, 13 bytes, checksum.
    const qsizetype afterHeader = 8 + 8 + 13 + 4;
    QByteArray chunk;
    putBigEndian(chunk, quint32(block.size()));
    // The checksum covers type and data, not the length before them.
    const QByteArray typed = QByteArray("eXIf") + block;
    chunk.append(typed);
    putBigEndian(chunk, crc32(typed));
    return png.first(afterHeader) + chunk + png.sliced(afterHeader);
}

QByteArray webpWithExif(const QByteArray& block, bool prefixed, QSize size)
{
    // A simple lossy WebP (RIFF, WEBP, one VP8 chunk) made extended: VP8X first, EXIF after the image.
    const QByteArray simple = qtImage(size, "webp");
    // Drops the old RIFF header of 12 bytes, since its size no longer holds; a new one is put in
    // front at the end.
    const QByteArray image = simple.sliced(12);
    const QByteArray payload = prefixed ? QByteArray("Exif\0\0", 6) + block : block;
    QByteArray body("WEBP");
    body.append("VP8X");
    put(body, 10, 4, false);
    body.append(char(0x08)); // EXIF present
    body.append(QByteArray(3, '\0'));
    // WebP stores the canvas sides less one: 8 is written as 7.
    put(body, quint32(size.width() - 1), 3, false);
    put(body, quint32(size.height() - 1), 3, false);
    body.append(image);
    body.append("EXIF");
    put(body, quint32(payload.size()), 4, false);
    body.append(payload);
    // Chunks are filled to an even length. The filler is not in the chunk's own size, but it does
    // count in the RIFF size below.
    if (payload.size() % 2)
        body.append('\0');
    QByteArray riff("RIFF");
    put(riff, quint32(body.size()), 4, false);
    return riff + body;
}

} // namespace mirevo::test
