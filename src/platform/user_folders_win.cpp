#include "user_folders.h"

#include <QStandardPaths>

namespace mirevo::platform {

QString userCacheFolder()
{
    // %LOCALAPPDATA%: kept on this machine, not carried along with a roaming profile.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace mirevo::platform
