#include "image_probe.h"

#include "image_header.h"
#include "platform/read_only_file.h"

#include <QFile>
#include <QImageReader>

namespace mirevo::imagelist {

ProbeResult probeImageSize(const QString& path)
{
    platform::ReadOnlyFile file(path);
    if (file.isOpen()) {
        const auto size = readHeaderSize(
            [&file](qint64 offset, char* out, qint64 length) { return file.readAt(offset, out, length); });
        if (size)
            return { *size, {} };
    } else if (QFile::exists(path)) {
        return { {}, file.errorString() }; // there, but not for us
    }

    QImageReader reader(path);
    QSize size = reader.size();
    if (!size.isValid() && reader.canRead()) {
        // Some formats tell their size only by decoding.
        size = reader.read().size();
    }
    if (size.isValid() && !size.isEmpty())
        return { size, {} };
    // A decoder that gives up on a damaged header often says no more than "Unknown error".
    if (reader.error() == QImageReader::UnknownError || reader.errorString().isEmpty())
        return { {}, QStringLiteral("The image data is damaged or incomplete") };
    return { {}, reader.errorString() };
}

} // namespace mirevo::imagelist
