#include "image_probe.h"

#include "image_header.h"
#include "platform/read_only_file.h"

#include <QFile>
#include <QImageReader>

namespace mirevo::imagelist {

ProbeResult probeImageSize(const QString& path)
{
    platform::ReadOnlyFile file(path);
    if (!file.isOpen())
        return { {}, file.errorString() };
    const auto size
        = readHeaderSize([&file](qint64 offset, char* out, qint64 length) { return file.readAt(offset, out, length); });
    if (size)
        return { *size, {} };

    // Qt's reader gets the file already opened, so that it reads the same file, at any path length.
    QFile device;
    if (!file.openAsQFile(device))
        return { {}, device.errorString() };
    QImageReader reader(&device);
    QSize found = reader.size();
    if (!found.isValid() && reader.canRead()) {
        // Some formats tell their size only by decoding.
        found = reader.read().size();
    }
    if (found.isValid() && !found.isEmpty())
        return { found, {} };
    // A decoder that gives up on a damaged header often says no more than "Unknown error".
    if (reader.error() == QImageReader::UnknownError || reader.errorString().isEmpty())
        return { {}, QStringLiteral("The image data is damaged or incomplete") };
    return { {}, reader.errorString() };
}

} // namespace mirevo::imagelist
