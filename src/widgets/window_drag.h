#pragma once

class QMouseEvent;
class QWidget;

namespace mirevo::widgets {

// Moving a window by its surface, for windows without a usable caption bar. A press of any button but the
// right one starts the drag at the pointer's screen position; each move shifts the window by as much as the
// pointer went since the last one.
void pressSurface(const QMouseEvent& event, bool& dragging, int& dx, int& dy);
void moveWithSurface(QWidget& window, const QMouseEvent& event, bool dragging, int& dx, int& dy);

} // namespace mirevo::widgets
