#include "image_list_view.h"

namespace mirevo::app {

ImageListView::ImageListView(QWidget* parent)
    : RowsView<QTableView>(parent)
{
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

void ImageListView::paintDropMark(QPainter& painter, int row, QPoint)
{
    // A line across the list above the row, or under the last one.
    const int rows = model()->rowCount();
    int y = 0;
    if (row >= 0)
        y = rowViewportPosition(row);
    else if (rows > 0)
        y = rowViewportPosition(rows - 1) + rowHeight(rows - 1) - 1;
    painter.drawLine(0, y, viewport()->width(), y);
}

} // namespace mirevo::app
