#include "image_list_view.h"

#include "imagelist/image_rows_model.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

namespace mirevo::app {

ImageListView::ImageListView(QWidget* parent)
    : QTableView(parent)
    // Names this list in this process, so that a drag from another copy of the program is not taken.
    , m_token(QByteArray::number(QCoreApplication::applicationPid()) + ':' + QByteArray::number(quintptr(this), 16))
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
}

QMimeData* ImageListView::rowsMimeData() const
{
    auto* data = new QMimeData;
    data->setData(imagelist::ImageRowsModel::RowsMimeType, m_token);
    return data;
}

bool ImageListView::isOwnDrag(const QMimeData* data) const
{
    return data && data->data(imagelist::ImageRowsModel::RowsMimeType) == m_token;
}

void ImageListView::startDrag(Qt::DropActions)
{
    if (!selectionModel()->hasSelection())
        return;
    // The drop rearranges the rows itself; nothing is removed when the drag ends.
    auto* drag = new QDrag(this);
    drag->setMimeData(rowsMimeData());
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void ImageListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (isOwnDrag(event->mimeData()))
        QTableView::dragEnterEvent(event);
    else
        event->ignore();
}

void ImageListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!isOwnDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    QTableView::dragMoveEvent(event); // drop indicator and scrolling at the edges
    // Qt refuses a move onto a selected row of the same view; here that is a drop before the next row.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void ImageListView::dropEvent(QDropEvent* event)
{
    if (!isOwnDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    emit rowsDropped(indexAt(event->position().toPoint()).row());
}

} // namespace mirevo::app
