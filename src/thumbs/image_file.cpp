#include "image_file.h"

#include <algorithm>
#include <cstring>

namespace mirevo::thumbs {

qint64 MemoryBytes::readAt(qint64 offset, char* out, qint64 length)
{
    if (offset < 0 || length < 0)
        return -1;
    const qint64 n = std::clamp<qint64>(m_bytes.size() - offset, 0, length);
    if (n > 0)
        std::memcpy(out, m_bytes.constData() + offset, size_t(n));
    return n;
}

SourceDevice::SourceDevice(ByteSource& source)
    : m_source(source)
{
    open(QIODevice::ReadOnly);
}

qint64 SourceDevice::readData(char* data, qint64 maxSize)
{
    return m_source.readAt(pos(), data, maxSize);
}

ImageFile::ImageFile(const QString& path)
    : m_file(path)
{
    if (!m_file.isOpen()) {
        m_failure = m_file.errorString();
        return;
    }
    // A kernel file that stat calls regular tells no size; it is read until a read fails or would wait.
    m_size = std::max<qint64>(m_file.size(), 0);
}

ImageFile::~ImageFile() = default;

qint64 ImageFile::readAt(qint64 offset, char* out, qint64 length)
{
    if (!m_file.isOpen())
        return -1;
    const qint64 n = m_file.readAt(offset, out, length);
    if (n < 0 && m_failure.isEmpty())
        m_failure = m_file.errorString();
    return n;
}

QIODevice& ImageFile::device()
{
    if (!m_device)
        m_device = std::make_unique<SourceDevice>(*this);
    else
        m_device->seek(0);
    return *m_device;
}

QByteArray ImageFile::readAll()
{
    QByteArray bytes(m_size, Qt::Uninitialized);
    const qint64 n = readAt(0, bytes.data(), m_size);
    bytes.truncate(std::max<qint64>(n, 0));
    return bytes;
}

} // namespace mirevo::thumbs
