/*
 * Scripts a whole mouse drag as one xdotool command line, with pauses between the steps, and
 * returns without waiting for it.
 */
#include "pointer_drag.h"

#include <QApplication>
#include <QProcess>
#include <QStringList>

namespace mirevo::test {

void startPointerDrag(QProcess& xdotool, QPoint from, QPoint to, int holdMs)
{
    const auto move = [](QPoint p) {
        return QStringList { "mousemove", QString::number(p.x()), QString::number(p.y()) };
    };
    const auto pause = [](int ms) { return QStringList { "sleep", QString::number(ms / 1000.0) }; };
    // Two steps pass the drag distance before the jump to `to`: with a distance of 10, they go 12
    // and 24 pixels right.
    const int step = QApplication::startDragDistance() + 2;
    xdotool.start(QStringLiteral("xdotool"),
        move(from) + pause(150) + QStringList { "mousedown", "1" } + pause(150) + move(from + QPoint(step, 0))
            + pause(150) + move(from + QPoint(2 * step, 0)) + pause(150) + move(to) + pause(150)
            + move(to + QPoint(1, 0)) + pause(holdMs) + QStringList { "mouseup", "1" } + pause(150));
}

} // namespace mirevo::test
