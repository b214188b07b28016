#pragma once

#include <QPoint>

class QProcess;

namespace mirevo::test {

// Starts a drag with the X server's own pointer (xdotool), in screen coordinates: pressed at `from`, moved
// past the drag distance, moved to `to`, held there for `holdMs`, released. It runs while the caller's event
// loop turns; wait for `xdotool` to finish.
void startPointerDrag(QProcess& xdotool, QPoint from, QPoint to, int holdMs = 150);

} // namespace mirevo::test
