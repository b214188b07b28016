/*
 * Builds animated WebP files in memory for tests. Qt's writer encodes each picture as a still,
 * imageChunks takes the picture data out of it, frameChunk wraps that with its place and size, and
 * animation puts the frames behind the canvas header inside one RIFF chunk.
 */
#include "webp_writer.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

namespace mirevo::test {

namespace {

// The stored size leaves out the padding byte: a payload of 5 bytes is stored as size 5 but takes
// 8 + 5 + 1 = 14 bytes.
QByteArray riffChunk(const char* type, const QByteArray& payload)
{
    QByteArray chunk(type, 4);
    char size[4];
    qToLittleEndian(quint32(payload.size()), size);
    chunk.append(size, 4).append(payload);
    if (payload.size() % 2)
        chunk.append('\0');
    return chunk;
}

QByteArray little24(int value)
{
    return QByteArray(1, char(value & 0xFF)) + char((value >> 8) & 0xFF) + char((value >> 16) & 0xFF);
}

// The image chunks of a still that Qt's writer makes of `image`: what follows its RIFF header and VP8X chunk.
QByteArray imageChunks(const QImage& image, int quality)
{
    QByteArray still;
    QBuffer buffer(&still);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("cannot write a WebP");
    QByteArray chunks;
    // Starts behind the 12 bytes of RIFF, size and WEBP, and steps over the padding too, or the
    // next chunk would be misread.
    for (qsizetype at = 12; at + 8 <= still.size();) {
        const qsizetype length = qFromLittleEndian<quint32>(still.constData() + at + 4);
        const qsizetype padded = 8 + length + (length % 2);
        if (still.mid(at, 4) != "VP8X")
            chunks += still.mid(at, padded);
        at += padded;
    }
    return chunks;
}

QByteArray frameChunk(QSize size, QPoint at, const QByteArray& chunks)
{
    // Offsets are stored halved, so an odd one loses a pixel, and sizes are stored less one.
    const QByteArray header = little24(at.x() / 2) + little24(at.y() / 2) + little24(size.width() - 1)
        + little24(size.height() - 1) + little24(100) + QByteArray(1, char(0x02)); // no blending
    return riffChunk("ANMF", header + chunks);
}

QByteArray animation(QSize canvas, const QByteArray& frames)
{
    QByteArray body("WEBP");
    // The flags 0x12 stand for alpha and animation.
    body += riffChunk("VP8X",
        QByteArray(1, char(0x12)) + QByteArray(3, '\0') + little24(canvas.width() - 1) + little24(canvas.height() - 1));
    body += riffChunk("ANIM", QByteArray(6, '\0')); // a transparent background, looping for ever
    body += frames;
    return riffChunk("RIFF", body);
}

} // namespace

QByteArray animatedWebP(QSize canvas, const QList<WebPFrame>& frames)
{
    QByteArray chunks;
    for (const WebPFrame& frame : frames)
        chunks += frameChunk(frame.image.size(), frame.at, imageChunks(frame.image, frame.quality));
    return animation(canvas, chunks);
}

QByteArray tinyFramesOnACanvas(QSize canvas, int frames)
{
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(Qt::transparent);
    // The pixel is encoded once and repeated, so many frames cost little.
    const QByteArray one = frameChunk(pixel.size(), {}, imageChunks(pixel, 100));
    return animation(canvas, one.repeated(frames));
}

} // namespace mirevo::test
