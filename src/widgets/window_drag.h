#pragma once

#include <QHash>
#include <QObject>
#include <functional>

class QEvent;
class QMouseEvent;
class QWidget;

namespace mirevo::widgets {

// Hands every mouse event of a window's drag surfaces to the window's drag handlers (a double click presses
// too), and takes a left release inside a link as a click on it. No mouse event of those widgets goes further.
class SurfaceMouse : public QObject {
public:
    struct Handlers {
        std::function<void(QMouseEvent*)> down;
        std::function<void(QMouseEvent*)> move;
        std::function<void()> up;
    };

    SurfaceMouse(QObject* parent, Handlers handlers);

    // `doubleClick` runs on a left double click, before the press it also is.
    void addSurface(QWidget* surface, std::function<void()> doubleClick = {});
    void addLink(QWidget* link, std::function<void()> click);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handlers m_handlers;
    QHash<QObject*, std::function<void()>> m_doubleClicks;
    QHash<QObject*, std::function<void()>> m_links;
};

// Moving a window by its surface, for windows without a usable caption bar. The window derives from this too,
// which gives it the public drag fields and the mouse handlers of its design. A press of any button but the right
// one starts the drag at the pointer's screen position; each move shifts the window by as much as the pointer
// went since the last one; a release of any button ends it.
class WindowDrag {
public:
    bool dragging = false;
    int dx = 0;
    int dy = 0;

protected:
    // `window` is the one that moves: the deriving window itself.
    explicit WindowDrag(QWidget* window)
        : m_window(*window)
    {
    }

    void FormMouseDown(QMouseEvent* event);
    void FormMouseMove(QMouseEvent* event);
    void FormMouseUp();

    // Watches the window's drag surfaces with these handlers; owned by the window.
    SurfaceMouse* surfaceMouse();

private:
    QWidget& m_window;
};

} // namespace mirevo::widgets
