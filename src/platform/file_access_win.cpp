/*
 * Counts a path as reachable when its attributes can be read, and otherwise returns the last
 * error.
 */
#include "file_access.h"

#include <windows.h>

namespace mirevo::platform {

std::optional<OSError> accessError(const QString& path)
{
    if (GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.utf16())) != INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    return OSError::fromLastError();
}

} // namespace mirevo::platform
