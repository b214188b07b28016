#include "settings_store.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace mirevo::platform {

SettingsStore SettingsStore::forUser(const QString& company, const QString& product)
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is invalid by the base directory rules and must be ignored.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return inFile(base + u'/' + company + u'/' + product + QStringLiteral(".ini"));
}

void SettingsStore::makeFolders(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    // Level by level, so that the error is the system's own for the level that failed.
    for (qsizetype end = path.indexOf('/', 1);; end = path.indexOf('/', end + 1)) {
        const QByteArray level = end < 0 ? path : path.first(end);
        struct stat info { };
        if (::stat(level.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                throw OSError::fromErrno(ENOTDIR);
        } else if (errno != ENOENT || (::mkdir(level.constData(), 0700) != 0 && errno != EEXIST)) {
            throw OSError::fromErrno(errno);
        }
        if (end < 0)
            return;
    }
}

} // namespace mirevo::platform
