#include "user_folders.h"

#include <QDir>

namespace mirevo::platform {

QString userCacheFolder()
{
    // A relative value is to be ignored, as the base directory specification says.
    const QString configured = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::home().filePath(QStringLiteral(".cache"));
}

} // namespace mirevo::platform
