/*
 * Moves a window by dragging its surface. SurfaceMouse filters the mouse events of the registered
 * widgets and passes them to the handlers of WindowDrag, which keep the pointer's last position in
 * `dx` and `dy`. Links are kept apart: they never start a drag.
 */
#include "window_drag.h"

#include <QMouseEvent>
#include <QWidget>

namespace mirevo::widgets {

void WindowDrag::FormMouseDown(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return;
    const QPoint at = event->globalPosition().toPoint();
    dragging = true;
    dx = at.x();
    dy = at.y();
}

void WindowDrag::FormMouseMove(QMouseEvent* event)
{
    if (!dragging)
        return;
    // Screen coordinates are needed, as local ones shift with the moving window. From (100, 100)
    // to (130, 80) the window goes 30 right and 20 up, and (130, 80) becomes the next starting
    // point.
    const QPoint at = event->globalPosition().toPoint();
    m_window.move(m_window.x() + at.x() - dx, m_window.y() + at.y() - dy);
    dx = at.x();
    dy = at.y();
}

void WindowDrag::FormMouseUp()
{
    dragging = false;
}

SurfaceMouse* WindowDrag::surfaceMouse()
{
    return new SurfaceMouse(&m_window,
        { [this](QMouseEvent* e) { FormMouseDown(e); }, [this](QMouseEvent* e) { FormMouseMove(e); },
            [this] { FormMouseUp(); } });
}

SurfaceMouse::SurfaceMouse(QObject* parent, Handlers handlers)
    : QObject(parent)
    , m_handlers(std::move(handlers))
{
}

void SurfaceMouse::addSurface(QWidget* surface, std::function<void()> doubleClick)
{
    if (doubleClick)
        m_doubleClicks.insert(surface, std::move(doubleClick));
    surface->installEventFilter(this);
}

void SurfaceMouse::addLink(QWidget* link, std::function<void()> click)
{
    m_links.insert(link, std::move(click));
    link->installEventFilter(this);
}

bool SurfaceMouse::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove
        && type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Links are looked up first and swallow their mouse events, so a release outside the link
    // neither clicks nor drags.
    if (const auto link = m_links.constFind(watched); link != m_links.constEnd()) {
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton
            && static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint()))
            (*link)();
        return true;
    }
    if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
        if (const auto doubleClick = m_doubleClicks.constFind(watched); doubleClick != m_doubleClicks.constEnd())
            (*doubleClick)();
    }
    // Qt sends the double click in place of the second press, so it has to start a drag as well.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        m_handlers.down(mouse);
    else if (type == QEvent::MouseMove)
        m_handlers.move(mouse);
    else
        m_handlers.up();
    return true;
}

} // namespace mirevo::widgets
