/*
 * Gives both startup calls empty bodies, so callers need no platform check.
 */
#include "startup.h"

namespace mirevo::platform {

void createProcessMutex(const QString&) { }
void allowDropMessages(QWidget*) { }

} // namespace mirevo::platform
