/*
 * Acts as the source of a real drag: the first move with the left button held runs one blocking
 * drag and keeps its outcome for the test.
 */
#include "drag_source_window.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

namespace mirevo::test {

DragSourceWindow::DragSourceWindow(QList<QUrl> urls, Qt::DropAction proposed)
    : m_urls(std::move(urls))
    , m_proposed(proposed)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setGeometry(0, 0, 120, 120);
}

void DragSourceWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || finished)
        return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls(m_urls);
    drag->setMimeData(data);
    result = drag->exec(Qt::CopyAction | Qt::MoveAction, m_proposed);
    // Set after `exec` returns, so once this is true `result` is final and later moves start
    // nothing.
    finished = true;
}

} // namespace mirevo::test
