/*
 * Asks stat, which follows links, whether a path can be reached, and hands back errno's error
 * otherwise.
 */
#include "file_access.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace mirevo::platform {

std::optional<OSError> accessError(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return std::nullopt;
    return OSError::fromErrno(errno);
}

} // namespace mirevo::platform
