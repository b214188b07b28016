#include "thumbnail.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <climits>

namespace mirevo::thumbs {

namespace {

constexpr int JpegQuality = 85;
constexpr qint64 MiB = qint64(1) << 20;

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

} // namespace

QSize fitted(QSize size, int box)
{
    if (size.width() <= box && size.height() <= box)
        return size;
    const QSize scaled = size.scaled(box, box, Qt::KeepAspectRatio);
    return scaled.expandedTo(QSize(1, 1));
}

std::optional<Thumbnail> makeThumbnail(const QString& path, int box, qint64 budget, bool* damaged)
{
    if (damaged)
        *damaged = false;
    QImageReader reader(path);
    // Qt's own limit refuses the large photos that fit the budget; raised, it still bounds a wrong estimate.
    reader.setAllocationLimit(int(std::clamp<qint64>((budget + MiB - 1) / MiB, 1, INT_MAX)));
    reader.setAutoTransform(true);
    // The size before turning: fitting a square box does not depend on the turn.
    const QSize stored = reader.size();
    if (stored.isValid())
        reader.setScaledSize(fitted(stored, box));
    QImage image = reader.read();
    if (image.isNull()) {
        if (damaged)
            *damaged = reader.error() == QImageReader::InvalidDataError;
        return std::nullopt;
    }
    if (image.width() > box || image.height() > box)
        image = image.scaled(fitted(image.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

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
