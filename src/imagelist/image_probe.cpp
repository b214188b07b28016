#include "image_probe.h"

#include "image_header.h"
#include "platform/read_only_file.h"

#include <QFile>
#include <QImageReader>

namespace mirevo::imagelist {

namespace {

constexpr qint64 JpegMetadataSpan = 128 * 1024;

} // namespace

ProbeResult probeImageSize(const QString& path)
{
    platform::ReadOnlyFile file(path);
    if (!file.isOpen())
        return { {}, file.errorString() };
    // A camera's JPEG has tens of kilobytes of metadata before its frame header: one fetch instead of a read
    // for each block the header walk jumps over.
    if (path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive))
        file.willRead(0, JpegMetadataSpan);
    const auto size
        = readHeaderSize([&file](qint64 offset, char* out, qint64 length) { return file.readAt(offset, out, length); });
    if (size)
        return { *size, {} };

    // Qt's reader gets the file already opened, so that it reads the same file, at any path length.
    QFile device;
    if (!file.openAsQFile(device))
        return { {}, device.errorString() };
    QImageReader reader(&device);
    // The size as stored, from the header or the decoded image alike; turned below as the pictures are.
    reader.setAutoTransform(false);
    QSize found = reader.size();
    if (!found.isValid() && reader.canRead()) {
        // Some formats tell their size only by decoding.
        found = reader.read().size();
    }
    if (found.isValid() && !found.isEmpty()) {
        if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
            found.transpose();
        return { found, {} };
    }
    // A decoder that gives up on a damaged header often says no more than "Unknown error".
    if (reader.error() == QImageReader::UnknownError || reader.errorString().isEmpty())
        return { {}, QStringLiteral("The image data is damaged or incomplete") };
    return { {}, reader.errorString() };
}

} // namespace mirevo::imagelist
