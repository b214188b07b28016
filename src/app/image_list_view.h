#pragma once

#include "rows_view.h"

#include <QTableView>

namespace mirevo::app {

// The image list in detail: a table of rows, one line each.
class ImageListView : public RowsView<QTableView> {
    Q_OBJECT

public:
    explicit ImageListView(QWidget* parent = nullptr);

signals:
    // The selected rows were dropped on `row`, or below the last row when it is -1.
    void rowsDropped(int row);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void rowsDroppedBefore(int row) override { emit rowsDropped(row); }
    void paintDropMark(QPainter& painter, int row, QPoint point) override;
};

} // namespace mirevo::app
