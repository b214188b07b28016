/*
 * Shrinks a window to its screen's free area and centres it there, counting the frame around it;
 * without a screen nothing happens.
 */
#include "screen_placement.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace mirevo::widgets {

void placeOnScreen(QWidget& window)
{
    if (const QScreen* s = window.screen()) {
        // Before the window manager frames the window its frame is not known yet.
        const QRect available = s->availableGeometry();
        const QRect outer = window.frameGeometry();
        const QRect inner = window.geometry();
        QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom());
        // All four margins are zero while the window has no frame, so a likely one is assumed.
        if (frame.isNull())
            frame = QMargins(4, window.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4, 4, 4);
        const QSize room = available.marginsRemoved(frame).size();
        if (window.width() > room.width() || window.height() > room.height())
            window.resize(std::min(window.width(), room.width()), std::min(window.height(), room.height()));
        QRect placed = window.geometry().marginsAdded(frame);
        placed.moveCenter(available.center());
        // Should the window stay larger than the area, for instance through its minimum size, its
        // top left corner still remains in view.
        placed.moveTopLeft(QPoint(std::max(placed.left(), available.left()), std::max(placed.top(), available.top())));
        window.move(placed.topLeft());
    }
}

} // namespace mirevo::widgets
