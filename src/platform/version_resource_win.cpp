/*
 * Asks Windows for the size of the version block, then copies it into a buffer of that size.
 * Failure of either call throws with the system's last error.
 */
#include "version_resource.h"

#include "errors.h"

#include <QFile>

#include <windows.h>

namespace mirevo::platform {

QByteArray readVersionResource(const QString& path)
{
    const auto widePath = reinterpret_cast<const wchar_t*>(path.utf16());
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(widePath, &handle);
    if (size == 0)
        throw OSError::fromLastError();
    QByteArray block(qsizetype(size), '\0');
    if (!GetFileVersionInfoW(widePath, 0, size, block.data()))
        throw OSError::fromLastError();
    return block;
}

} // namespace mirevo::platform
