/*
 * Turns an image file into a small upright picture, and that picture into JPEG or PNG bytes.
 * decodeStreaming chooses a decoder by the file's first bytes, and decodePicture falls back to the
 * whole decode when the answer is NotHandled, then brings the picture to its final size and turns
 * it. makeThumbnail builds on decodePicture and picks the encoding by whether a pixel lets
 * anything through.
 */
#include "thumbnail.h"

#include "image_file.h"
#include "png_decode.h"
#include "tiff_decode.h"
#include "webp_decode.h"
#include "whole_decode.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>

namespace mirevo::thumbs {

namespace {

constexpr int JpegQuality = 85;

// An alpha channel alone does not count, since many opaque images carry one: the pixels decide,
// and the first that is not fully opaque ends the search.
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
// takes, or takes only in part (an interlaced PNG), goes to Qt's readers whole.
Decoded decodeStreaming(ImageFile& file, int box, qint64 budget)
{
    char bytes[16] = {};
    // A negative count becomes 0: the head is then empty, no signature matches and the answer is
    // NotHandled.
    const QByteArrayView head(bytes, std::max<qint64>(file.readAt(0, bytes, sizeof bytes), 0));
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return decodePng(file.device(), box, budget);
    // The length is given because a view made from the literal alone would end at its zero byte.
    if (head.startsWith(QByteArrayView("II*\0", 4)) || head.startsWith(QByteArrayView("MM\0*", 4)))
        return decodeTiff(file, box, budget);
    // RIFF holds other kinds of data too, so the type at bytes 8 to 11 decides; the size check
    // must come before sliced(), which needs all 12 bytes.
    if (head.startsWith("RIFF") && head.size() >= 12 && head.sliced(8, 4) == "WEBP") {
        // libwebp takes the file in one piece.
        const QByteArray whole = file.readAll();
        return decodeWebP(whole, box, budget);
    }
    return Decoded::with(Decoded::Status::NotHandled);
}

} // namespace

Decoded decodePicture(const QString& path, int box, qint64 budget)
{
    ImageFile file(path);
    if (!file.isOpen())
        return Decoded::unreadable(file.failure());
    Decoded decoded = decodeStreaming(file, box, budget);
    if (decoded.status == Decoded::Status::NotHandled)
        decoded = decodeWhole(file.device(), formatOfName(path), box, budget);
    // Whatever the decoder made of it, a read that failed is the cause.
    if (decoded.status != Decoded::Status::Done && !file.failure().isEmpty())
        return Decoded::unreadable(file.failure());
    if (decoded.status != Decoded::Status::Done)
        return decoded;
    QImage& image = decoded.image;
    // Fitted from the stored size when known: the decoder may have reduced the image already, and
    // fitting that again could round a side differently.
    const QSize target = fitted(decoded.stored.isEmpty() ? image.size() : decoded.stored, box);
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = upright(image, decoded.orientation);
    // The turn is now in the pixels; a caller that applied the old value would turn the picture
    // twice.
    decoded.orientation = 1;
    return decoded;
}

std::optional<Thumbnail> makeThumbnail(const QString& path, int box, qint64 budget, bool* damaged, QString* unreadable)
{
    const Decoded decoded = decodePicture(path, box, budget);
    if (damaged)
        *damaged = decoded.status == Decoded::Status::Damaged;
    if (unreadable)
        *unreadable = decoded.failure;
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
