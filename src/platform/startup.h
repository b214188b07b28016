#pragma once

#include <QString>

class QWidget;

namespace mirevo::platform {

// Creates the named mutex that marks a running copy; it stays open for the life of the process and is
// never tested, so several copies may run. Nothing on platforms without named mutexes.
void createProcessMutex(const QString& name);

// Lets files dropped from the desktop reach the window even across privilege levels.
// Nothing where the desktop has no such filter.
void allowDropMessages(QWidget* window);

} // namespace mirevo::platform
