/*
 * Opens a file by handle, keeps it only if Windows calls it a disk file, and reads it by explicit
 * offset. m_handle alone tells whether the file is open; m_error holds the text of a failed open
 * or of the last failed read. The path is stored because openAsQFile opens it anew, with a handle
 * of its own.
 */
#include "read_only_file.h"

#include "errors.h"

#include <QFile>
#include <windows.h>

namespace mirevo::platform {

// Sharing all three kinds of access lets other programs write, rename or delete the file while it
// is open.
ReadOnlyFile::ReadOnlyFile(const QString& path)
    : m_handle(CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    , m_path(path)
{
    if (m_handle == INVALID_HANDLE_VALUE) {
        m_error = OSError::fromLastError().systemMessage();
    } else if (GetFileType(m_handle) != FILE_TYPE_DISK) {
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        m_error = QStringLiteral("Not a regular file but a device or pipe");
    }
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

qint64 ReadOnlyFile::size() const
{
    LARGE_INTEGER size {};
    return isOpen() && GetFileSizeEx(m_handle, &size) ? qint64(size.QuadPart) : -1;
}

qint64 ReadOnlyFile::readAt(qint64 offset, char* out, qint64 length)
{
    OVERLAPPED at {};
    at.Offset = DWORD(quint64(offset) & 0xFFFFFFFF);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    DWORD got = 0;
    if (!ReadFile(m_handle, out, DWORD(length), &got, &at)) {
        // A read that starts at or past the end fails with this code; it counts as 0 bytes, not as
        // an error.
        if (GetLastError() == ERROR_HANDLE_EOF)
            return 0;
        m_error = OSError::fromLastError().systemMessage();
        return -1;
    }
    return qint64(got);
}

void ReadOnlyFile::willRead(qint64, qint64)
{
    // The system's own read-ahead serves; it has no hint for one range of a file opened this way.
}

bool ReadOnlyFile::openAsQFile(QFile& file) const
{
    file.setFileName(m_path);
    return isOpen() && file.open(QIODevice::ReadOnly);
}

} // namespace mirevo::platform
