#pragma once

#include <QUrl>
#include <QWidget>

namespace mirevo::test {

// A window to drag files from, as from a file manager: at the top left of the screen, it starts a drag of
// its files when the mouse moves with the left button down, and keeps what the drop target made of it.
class DragSourceWindow : public QWidget {
public:
    DragSourceWindow(QList<QUrl> urls, Qt::DropAction proposed);

    bool finished = false;
    Qt::DropAction result = Qt::IgnoreAction;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QList<QUrl> m_urls;
    Qt::DropAction m_proposed;
};

} // namespace mirevo::test
