/*
 * Opens a file for the object's lifetime and reads it at explicit offsets, through a Win32 handle
 * or a POSIX descriptor as the build chooses. Each read carries its own offset, so reads do not
 * depend on one another's order. A failed open leaves the invalid handle value and a text in
 * m_error; readAt signals its own failure only by -1.
 */
#include "read_only_file.h"

#include "errors.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace mirevo::platform {

#ifdef Q_OS_WIN

ReadOnlyFile::ReadOnlyFile(const QString& path)
    : m_handle(CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
{
    if (m_handle == INVALID_HANDLE_VALUE)
        m_error = OSError::fromLastError().message();
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (isOpen())
        CloseHandle(m_handle);
}

bool ReadOnlyFile::isOpen() const
{
    return m_handle != INVALID_HANDLE_VALUE;
}

qint64 ReadOnlyFile::readAt(qint64 offset, char* out, qint64 length)
{
    OVERLAPPED at {};
    // The 64-bit offset is split in halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
    at.Offset = DWORD(quint64(offset) & 0xFFFFFFFF);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    DWORD got = 0;
    if (!ReadFile(m_handle, out, DWORD(length), &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return qint64(got);
}

#else

ReadOnlyFile::ReadOnlyFile(const QString& path)
    : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
{
    if (m_fd < 0)
        m_error = QString::fromLocal8Bit(std::strerror(errno));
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

qint64 ReadOnlyFile::readAt(qint64 offset, char* out, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_fd, out + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes already read are returned rather than lost; only an error before the first byte
        // gives -1.
        if (n < 0)
            return done > 0 ? done : -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

#endif

} // namespace mirevo::platform
