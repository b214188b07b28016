#include "thumbnail.h"

#include "png_decode.h"
#include "tiff_decode.h"
#include "webp_decode.h"
#include "whole_decode.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <algorithm>

namespace mirevo::thumbs {

namespace {

constexpr int JpegQuality = 85;

bool hasTransparency(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return true;
        }
    }
    return false;
}

// The decoder that reads the file as it streams or at a smaller scale, by its first bytes; a file none of them
// takes, or takes only in part (an interlaced PNG, an animated WebP), goes to Qt's readers whole.
Decoded decodeStreaming(const QString& path, int box, qint64 budget)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Decoded::with(Decoded::Status::Failed);
    const QByteArray head = file.peek(16);
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return decodePng(file, box, budget);
    if (head.startsWith(QByteArrayView("II*\0", 4)) || head.startsWith(QByteArrayView("MM\0*", 4)))
        return decodeTiff(file, box, budget);
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") {
        // libwebp takes the file in one piece; mapped, its pages are the page cache's.
        const qint64 size = file.size();
        if (const uchar* mapped = file.map(0, size))
            return decodeWebP(QByteArrayView(mapped, size), box, budget);
        const QByteArray bytes = file.readAll();
        return decodeWebP(bytes, box, budget);
    }
    return Decoded::with(Decoded::Status::NotHandled);
}

} // namespace

QSize fitted(QSize size, int box)
{
    if (size.width() <= box && size.height() <= box)
        return size;
    const QSize scaled = size.scaled(box, box, Qt::KeepAspectRatio);
    return scaled.expandedTo(QSize(1, 1));
}

Decoded decodePicture(const QString& path, int box, qint64 budget)
{
    Decoded decoded = decodeStreaming(path, box, budget);
    if (decoded.status == Decoded::Status::NotHandled)
        decoded = decodeWhole(path, box, budget);
    if (decoded.status != Decoded::Status::Done)
        return decoded;
    QImage& image = decoded.image;
    const QSize target = fitted(decoded.stored.isEmpty() ? image.size() : decoded.stored, box);
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = upright(image, decoded.orientation);
    decoded.orientation = 1;
    return decoded;
}

std::optional<Thumbnail> makeThumbnail(const QString& path, int box, qint64 budget, bool* damaged)
{
    const Decoded decoded = decodePicture(path, box, budget);
    if (damaged)
        *damaged = decoded.status == Decoded::Status::Damaged;
    if (decoded.status != Decoded::Status::Done)
        return std::nullopt;
    QImage image = decoded.image;

    Thumbnail thumbnail;
    thumbnail.size = image.size();
    const bool transparent = hasTransparency(image);
    thumbnail.extension = transparent ? QStringLiteral("png") : QStringLiteral("jpg");
    QBuffer buffer(&thumbnail.bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, transparent ? "png" : "jpeg");
    if (!transparent) {
        writer.setQuality(JpegQuality);
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    if (!writer.write(image))
        return std::nullopt;
    return thumbnail;
}

} // namespace mirevo::thumbs
