#include "user_folders.h"

#include <QDir>

namespace mirevo::platform {

QString userCacheFolder()
{
    // A relative value is ignored, as the freedesktop.org rules for these variables ask.
    const QString configured = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::home().filePath(QStringLiteral(".cache"));
}

} // namespace mirevo::platform
