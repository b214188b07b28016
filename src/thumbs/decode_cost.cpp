#include "decode_cost.h"

#include "image_file.h"
#include "imagelist/image_header.h"
#include "png_decode.h"
#include "tiff_decode.h"
#include "webp_decode.h"
#include "whole_decode.h"

#include <QDir>
#include <QImageReader>
#include <QtMath>
#include <algorithm>

namespace mirevo::thumbs {

namespace {

constexpr qint64 MiB = qint64(1) << 20;

// A JPEG is decoded at 1/8 to 8/8 of its size, as Qt's reader picks for the size asked; every decoder keeps a
// few rows, and one of an image in several scans keeps all its coefficients, two bytes a sample.
qint64 jpegCost(const imagelist::ImageHeader& header, int box)
{
    const qint64 width = header.size.width();
    const qint64 height = header.size.height();
    const QSize target = fitted(header.size, box);
    const double factor = std::min(double(width) / target.width(), double(height) / target.height());
    const qint64 eighths = std::clamp(qCeil(8 / factor), 1, 8);
    qint64 bytes = ((width * eighths + 7) / 8) * ((height * eighths + 7) / 8) * 4;
    int maxH = 1;
    int maxV = 1;
    for (const QSize& s : header.sampling) {
        maxH = std::max(maxH, s.width());
        maxV = std::max(maxV, s.height());
    }
    bytes += width * header.sampling.size() * maxV * 8 * 4 + 4 * MiB;
    if (header.multipleScans) {
        for (const QSize& s : header.sampling) {
            const qint64 blocksWide = ((width * s.width() + maxH * 8 - 1) / (maxH * 8) + s.width() - 1) / s.width();
            const qint64 blocksHigh = ((height * s.height() + maxV * 8 - 1) / (maxV * 8) + s.height() - 1) / s.height();
            bytes += blocksWide * s.width() * blocksHigh * s.height() * 64 * 2;
        }
    }
    return bytes;
}

// Other decoders give the whole image, which scaling may first copy into another format: `bytesPerPixel` counts
// both. The decoder may hold the file too.
qint64 wholeImageCost(QSize size, int bytesPerPixel, qint64 fileSize)
{
    return qint64(size.width()) * size.height() * bytesPerPixel + fileSize + 4 * MiB;
}

// Qt gives 16-bit PNGs 64-bit pixels, which scale as they are unless they have alpha (premultiplied first) or
// are grey (two bytes, widened); 8-bit ones come as 32-bit, or grey or indexed and widened to 32 bits.
int pngBytesPerPixel(const imagelist::ImageHeader& header)
{
    if (header.bitDepth > 8)
        return header.alpha ? 16 : 10;
    return 8;
}

// The cost as the file's header tells it; a read that fails makes it unknown, and the caller says why.
DecodeCost costOf(ImageFile& file, const QString& path, int box)
{
    const qint64 fileSize = file.size();
    // Read as far as the decoder's needs show: a JPEG's first scan tells whether more follow.
    const auto header = imagelist::readHeader(
        [&file](qint64 offset, char* out, qint64 length) { return file.readAt(offset, out, length); },
        imagelist::HeaderDepth::Decoding);
    if (!header) {
        if (!file.failure().isEmpty())
            return {};
        // Formats the header reader does not know: their size as Qt's reader tells it.
        QImageReader reader(&file.device(), formatOfName(path));
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty())
            return {};
        const qint64 whole = wholeImageCost(size, 16, fileSize);
        return { .size = size, .bytes = whole, .whole = whole };
    }
    using imagelist::ImageFormat;
    switch (header->format) {
    case ImageFormat::Jpeg: {
        // Even a flat JPEG needs a few bits for every block of 8 by 8 it claims: a file far shorter than that is
        // cut, or a header that claims what its data cannot hold.
        const bool cut = fileSize < qint64(header->size.width()) * header->size.height() / 1024;
        const qint64 bytes = jpegCost(*header, box);
        return { .size = header->size, .bytes = bytes, .whole = bytes, .damaged = cut };
    }
    case ImageFormat::Png: {
        const qint64 whole = wholeImageCost(header->size, pngBytesPerPixel(*header), fileSize);
        return { .size = header->size,
            .bytes = header->interlaced ? whole : pngDecodeBytes(header->size, box),
            .whole = whole };
    }
    case ImageFormat::Tiff: { // may hold 16-bit samples with alpha
        const qint64 whole = wholeImageCost(header->size, 16, fileSize);
        // Whole when libtiff cannot read it or it goes to Qt's reader.
        const qint64 rows = tiffDecodeBytes(file, box);
        return { .size = header->size, .bytes = rows < 0 ? whole : rows, .whole = whole };
    }
    case ImageFormat::WebP: {
        const qint64 whole = wholeImageCost(header->size, 8, fileSize);
        // Its features may lie past the first chunks (an ICC profile, metadata): a few KiB tell most files.
        QByteArray head(std::min<qint64>(fileSize, 64 << 10), Qt::Uninitialized);
        head.truncate(std::max<qint64>(file.readAt(0, head.data(), head.size()), 0));
        const qint64 scaled = webpDecodeBytes(head, fileSize, box);
        return { .size = header->size, .bytes = scaled < 0 ? whole : scaled, .whole = whole };
    }
    case ImageFormat::Gif: // the frame, and the screen it is drawn on
    case ImageFormat::Bmp: {
        const qint64 whole = wholeImageCost(header->size, 8, fileSize);
        return { .size = header->size, .bytes = whole, .whole = whole };
    }
    }
    return {};
}

} // namespace

DecodeCost decodeCost(const QString& path, int box)
{
    ImageFile file(path);
    if (!file.isOpen())
        return { .size = {}, .bytes = -1, .unreadable = true };
    DecodeCost cost = costOf(file, path, box);
    if (!file.failure().isEmpty())
        return { .size = {}, .bytes = -1, .readFailure = file.failure() };
    return cost;
}

QString tooLargeMessage(const QString& path, QSize size)
{
    return QStringLiteral("%1: too large to make a thumbnail (%2 x %3)")
        .arg(QDir::toNativeSeparators(path))
        .arg(size.width())
        .arg(size.height());
}

QString damagedMessage(const QString& path)
{
    return QStringLiteral("%1: damaged image data, no thumbnail").arg(QDir::toNativeSeparators(path));
}

QString unreadableMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("%1: cannot be read (%2), no thumbnail").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace mirevo::thumbs
