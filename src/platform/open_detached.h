#pragma once

#include <QString>

namespace mirevo::platform {

// Opens a file with the desktop's default application without a GUI application object, for programs that
// run without a window. Throws Error when no opener can be started.
void openDetached(const QString& path);

} // namespace mirevo::platform
