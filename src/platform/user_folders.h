#pragma once

#include <QString>

namespace mirevo::platform {

// Where a user's programs keep what they can fetch again: $XDG_CACHE_HOME, else ~/.cache; on Windows the local
// application data folder.
QString userCacheFolder();

} // namespace mirevo::platform
