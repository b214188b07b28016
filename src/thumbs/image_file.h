#pragma once

#include "platform/read_only_file.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

namespace mirevo::thumbs {

// An image's bytes at any offset, for the decoders: a file, or bytes in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual qint64 size() const = 0;
    // Up to `length` bytes at `offset`: fewer at the end, -1 when they cannot be read.
    virtual qint64 readAt(qint64 offset, char* out, qint64 length) = 0;
};

class MemoryBytes : public ByteSource {
public:
    explicit MemoryBytes(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }
    qint64 size() const override { return m_bytes.size(); }
    qint64 readAt(qint64 offset, char* out, qint64 length) override;

private:
    QByteArray m_bytes;
};

// A device over a source, from its start, for Qt's image readers and libpng.
class SourceDevice : public QIODevice {
public:
    explicit SourceDevice(ByteSource& source);
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_source.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ByteSource& m_source;
};

// The image file at a path, opened as the header probe opens files: a regular file only, never waiting on the
// open or on a read (a read that would wait fails). Every decoder reads the image's bytes through one of these,
// so that no file (a pipe, a device, /proc/kmsg) holds a worker for ever. The first failure is kept, so that a
// file that could not be read is told apart from damaged data.
class ImageFile : public ByteSource {
public:
    explicit ImageFile(const QString& path);
    ~ImageFile() override;

    bool isOpen() const { return m_file.isOpen(); }
    qint64 size() const override { return m_size; }
    qint64 readAt(qint64 offset, char* out, qint64 length) override;
    // The file as a device at its start.
    QIODevice& device();
    // Every byte, for decoders that take the file in one piece; shorter when a read failed.
    QByteArray readAll();
    // In the system's words, why the file could not be opened or a read failed; empty while all went well.
    QString failure() const { return m_failure; }

private:
    platform::ReadOnlyFile m_file;
    qint64 m_size = 0;
    QString m_failure;
    std::unique_ptr<SourceDevice> m_device;
};

} // namespace mirevo::thumbs
