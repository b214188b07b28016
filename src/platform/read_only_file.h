#pragma once

#include <QString>

class QFile;

namespace mirevo::platform {

// A regular file opened for reading at any offset, with no buffering of its own: the cheapest way to look at
// the first bytes of many files. Anything else (a pipe, a device, a socket) is refused without waiting on it.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool isOpen() const;
    // The system's words for why the file did not open, or why the last read that failed did.
    QString errorString() const { return m_error; }
    // The file's size as the system tells it now; -1 when it does not.
    qint64 size() const;
    // Up to `length` bytes at `offset`; fewer at the end of the file, -1 on a read error. A read that would wait
    // (a kernel file that stat calls regular) fails rather than waits.
    qint64 readAt(qint64 offset, char* out, qint64 length);
    // Tells the system that the `length` bytes at `offset` will be read soon, so that it fetches them in one go
    // rather than read by read; nothing else changes.
    void willRead(qint64 offset, qint64 length);
    // The same open file as a QFile from its start, for readers that want a device; it stays this object's.
    bool openAsQFile(QFile& file) const;

private:
#ifdef Q_OS_WIN
    void* m_handle;
    QString m_path;
#else
    int m_fd;
#endif
    QString m_error;
};

} // namespace mirevo::platform
