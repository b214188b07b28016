#include "image_probe.h"

#include "image_header.h"

#include <QFile>
#include <QImageReader>

namespace mirevo::imagelist {

ProbeResult probeImageSize(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        const auto size = readHeaderSize([&file](qint64 offset, char* out, qint64 length) -> qint64 {
            return file.seek(offset) ? file.read(out, length) : -1;
        });
        if (size)
            return { *size, {} };
    } else if (file.error() == QFileDevice::OpenError && file.exists()) {
        return { {}, file.errorString() };
    }

    QImageReader reader(path);
    QSize size = reader.size();
    if (!size.isValid() && reader.canRead()) {
        // Some formats tell their size only by decoding.
        size = reader.read().size();
    }
    if (size.isValid() && !size.isEmpty())
        return { size, {} };
    QString error = reader.errorString();
    if (error.isEmpty())
        error = QStringLiteral("Unknown image size");
    return { {}, error };
}

} // namespace mirevo::imagelist
