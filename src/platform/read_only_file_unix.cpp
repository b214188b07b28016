/*
 * Opens a file without waiting, keeps it only if it proves to be a regular one, and then reads it
 * by offset with pread. The type is checked on the open descriptor, so what was checked is what is
 * read. After construction either m_fd is valid or m_error says why not; later read errors also go
 * to m_error but leave the file open.
 */
#include "read_only_file.h"

#include "long_path_unix.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirevo::platform {

ReadOnlyFile::ReadOnlyFile(const QString& path)
    // Without O_NONBLOCK, a pipe would wait for a writer for ever.
    : m_fd(openAnyLength(QFile::encodeName(path), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
{
    if (m_fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    struct stat st { };
    if (::fstat(m_fd, &st) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
    } else if (S_ISDIR(st.st_mode)) {
        m_error = QString::fromLocal8Bit(std::strerror(EISDIR));
    } else if (!S_ISREG(st.st_mode)) {
        m_error = S_ISFIFO(st.st_mode) ? QStringLiteral("Not a regular file but a named pipe")
                                       : QStringLiteral("Not a regular file but a device or socket");
    }
    if (!m_error.isEmpty()) {
        ::close(m_fd);
        // Resetting m_fd keeps the destructor from closing it twice.
        m_fd = -1;
    }
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ReadOnlyFile::isOpen() const
{
    return m_fd >= 0;
}

qint64 ReadOnlyFile::size() const
{
    struct stat st { };
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : -1;
}

qint64 ReadOnlyFile::readAt(qint64 offset, char* out, qint64 length)
{
    qint64 done = 0;
    // pread may return less than asked. With 30 bytes left and a length of 100, it yields 30, then
    // 0, and the result is 30.
    while (done < length) {
        const ssize_t n = ::pread(m_fd, out + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return done > 0 ? done : -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void ReadOnlyFile::willRead(qint64 offset, qint64 length)
{
    if (m_fd >= 0)
        ::posix_fadvise(m_fd, off_t(offset), off_t(length), POSIX_FADV_WILLNEED);
}

// DontCloseHandle leaves the descriptor to this object, which must outlive the use of `file`.
bool ReadOnlyFile::openAsQFile(QFile& file) const
{
    // QFile reads from the current position, which pread leaves at the start.
    return isOpen() && file.open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
}

} // namespace mirevo::platform
