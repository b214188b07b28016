#include "image_list_view.h"

#include "imagelist/image_rows_model.h"
#include "widgets/focus_mark.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

namespace mirevo::app {

ImageListView::ImageListView(QWidget* parent)
    : QTableView(parent)
    // Names this list in this process, so that a drag from another copy of the program is not taken.
    , m_token(QByteArray::number(QCoreApplication::applicationPid()) + ':' + QByteArray::number(quintptr(this), 16))
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The rows land before the row under the pointer, wherever in it the pointer is: Qt's own indicator would
    // show "below" in its lower half. The list draws its own.
    setDropIndicatorShown(false);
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

QModelIndex ImageListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // A list of rows: Home and End go to the first and the last row, as in any list, not along the columns.
    const int rows = model() ? model()->rowCount() : 0;
    if (rows > 0 && (action == MoveHome || action == MoveEnd)) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return model()->index(action == MoveHome ? 0 : rows - 1, column);
    }
    return QTableView::moveCursor(action, modifiers);
}

void ImageListView::keyPressEvent(QKeyEvent* event)
{
    // Shift+F10 opens the context menu as the Menu key does, at the current row.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier
        && contextMenuPolicy() == Qt::CustomContextMenu) {
        const QRect row = visualRect(currentIndex());
        emit customContextMenuRequested(row.isValid() ? row.center() : QPoint(0, 0));
        return;
    }
    // Qt moves nothing when the key leads to the current row; in a list, Home on an unselected first row
    // still selects it.
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    const bool jump = event->key() == Qt::Key_Home || event->key() == Qt::Key_End || event->key() == Qt::Key_PageUp
        || event->key() == Qt::Key_PageDown;
    if (jump && before.isValid() && currentIndex() == before)
        selectionModel()->select(before, selectionCommand(before, event) | QItemSelectionModel::Rows);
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
    QTableView::dragMoveEvent(event); // scrolling at the edges
    // Qt refuses a move onto a selected row of the same view; here that is a drop before that row.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    setDropRow(indexAt(event->position().toPoint()).row());
}

void ImageListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropRow(std::nullopt);
    QTableView::dragLeaveEvent(event);
}

void ImageListView::setDropRow(std::optional<int> row)
{
    if (row == m_dropRow)
        return;
    m_dropRow = row;
    viewport()->update();
}

void ImageListView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // Without a current row nothing else shows that the list has the focus.
    if (hasFocus() && !currentIndex().isValid()) {
        QPainter painter(viewport());
        widgets::drawFocusMark(painter, viewport()->rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Base));
    }
    if (!m_dropRow || !model())
        return;
    const int rows = model()->rowCount();
    int y = 0;
    if (*m_dropRow >= 0)
        y = rowViewportPosition(*m_dropRow);
    else if (rows > 0)
        y = rowViewportPosition(rows - 1) + rowHeight(rows - 1) - 1;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Text), 2));
    painter.drawLine(0, y, viewport()->width(), y);
}

void ImageListView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    viewport()->update(); // the whole-list focus mark
}

void ImageListView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void ImageListView::dropEvent(QDropEvent* event)
{
    if (!isOwnDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    setDropRow(std::nullopt);
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    emit rowsDropped(indexAt(event->position().toPoint()).row());
}

} // namespace mirevo::app
