#include "settings_store.h"

#include "errors.h"

#include <QDir>
#include <cerrno>

namespace mirevo::platform {

SettingsStore SettingsStore::forUser(const QString&, const QString&)
{
    return SettingsStore(QStringLiteral("HKEY_CURRENT_USER"), QSettings::NativeFormat);
}

void SettingsStore::makeFolders(const QString& folder)
{
    // Only stores in files need folders; the user's own store is the registry.
    if (!QDir().mkpath(folder))
        throw OSError::fromErrno(EACCES);
}

} // namespace mirevo::platform
