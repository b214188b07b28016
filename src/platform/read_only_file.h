#pragma once

#include <QString>

namespace mirevo::platform {

// A file opened for reading at any offset, with no buffering of its own: the cheapest way to look at the
// first bytes of many files.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool isOpen() const;
    // The system's words for why the file did not open.
    QString errorString() const { return m_error; }
    // Up to `length` bytes at `offset`; fewer at the end of the file, -1 on a read error.
    qint64 readAt(qint64 offset, char* out, qint64 length);

private:
#ifdef Q_OS_WIN
    void* m_handle;
#else
    int m_fd;
#endif
    QString m_error;
};

} // namespace mirevo::platform
