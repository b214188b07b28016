#include "window_drag.h"

#include <QMouseEvent>
#include <QWidget>

namespace mirevo::widgets {

void pressSurface(const QMouseEvent& event, bool& dragging, int& dx, int& dy)
{
    if (event.button() == Qt::RightButton)
        return;
    const QPoint at = event.globalPosition().toPoint();
    dragging = true;
    dx = at.x();
    dy = at.y();
}

void moveWithSurface(QWidget& window, const QMouseEvent& event, bool dragging, int& dx, int& dy)
{
    if (!dragging)
        return;
    const QPoint at = event.globalPosition().toPoint();
    window.move(window.x() + at.x() - dx, window.y() + at.y() - dy);
    dx = at.x();
    dy = at.y();
}

} // namespace mirevo::widgets
