#include "whole_decode.h"

#include "image_file.h"
#include "imagelist/image_header.h"

#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <climits>

namespace mirevo::thumbs {

namespace {

constexpr qint64 MiB = qint64(1) << 20;

} // namespace

QByteArray formatOfName(const QString& path)
{
    return QFileInfo(path).suffix().toLower().toLatin1();
}

Decoded decodeWhole(const QString& path, int box, qint64 budget)
{
    ImageFile file(path);
    if (!file.isOpen())
        return Decoded::unreadable(file.failure());
    Decoded decoded = decodeWhole(file.device(), formatOfName(path), box, budget);
    if (decoded.status != Decoded::Status::Done && !file.failure().isEmpty())
        return Decoded::unreadable(file.failure());
    return decoded;
}

Decoded decodeWhole(QIODevice& device, const QByteArray& format, int box, qint64 budget)
{
    QImageReader reader(&device, format);
    // Qt's own limit refuses the large photos that fit the budget; raised, it still bounds a wrong estimate.
    reader.setAllocationLimit(int(std::clamp<qint64>((budget + MiB - 1) / MiB, 1, INT_MAX)));
    reader.setAutoTransform(true);
    // The size before turning: fitting a square box does not depend on the turn.
    const QSize stored = reader.size();
    // Qt's PNG reader scales 16-bit pixels with alpha as if they were premultiplied, which darkens what is half
    // transparent: the PNGs that come here (interlaced ones) are scaled after, premultiplied.
    const bool png = reader.format() == "png";
    if (stored.isValid() && !png)
        reader.setScaledSize(fitted(stored, box));
    QImage image = reader.read();
    if (image.isNull()) {
        return Decoded::with(
            reader.error() == QImageReader::InvalidDataError ? Decoded::Status::Damaged : Decoded::Status::Failed);
    }
    if (png && image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.size() != fitted(image.size(), box))
        image = image.scaled(fitted(image.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Qt's PNG reader does not turn as the eXIf chunk says; browsers do, and so does the header reader.
    int orientation = 1;
    if (png) {
        const auto header = imagelist::readHeader(
            [&device](qint64 offset, char* out, qint64 length) -> qint64 {
                return device.seek(offset) ? device.read(out, length) : -1;
            },
            imagelist::HeaderDepth::Size);
        if (header)
            orientation = header->orientation;
    }
    return Decoded::done(image, {}, orientation);
}

} // namespace mirevo::thumbs
