#pragma once

#include "imagelist/image_rows_model.h"
#include "widgets/focus_mark.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <optional>

namespace mirevo::app {

// What both views of the image list do alike: their selected rows are dragged to another place in the same view
// (drags from anywhere else are left to the window, which takes files from the desktop), Shift+F10 opens the
// context menu, and the view shows it has the focus even without a current row.
template <class View> class RowsView : public View {
public:
    explicit RowsView(QWidget* parent)
        : View(parent)
        // Names this view in this process, so that a drag from another copy of the program is not taken.
        , m_token(QByteArray::number(QCoreApplication::applicationPid()) + ':' + QByteArray::number(quintptr(this), 16))
    {
        this->setDragEnabled(true);
        this->setAcceptDrops(true);
        this->setDragDropMode(QAbstractItemView::DragDrop);
        // The rows land before the row under the pointer, wherever in it the pointer is: Qt's own indicator would
        // show "after" in its second half. The view draws its own.
        this->setDropIndicatorShown(false);
        this->setSelectionBehavior(QAbstractItemView::SelectRows);
        this->setSelectionMode(QAbstractItemView::ExtendedSelection);
        this->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // One Tab stop: Tab leaves the view instead of walking its items.
        this->setTabKeyNavigation(false);
    }

    // What a drag of this view's rows carries; only this view takes it.
    QMimeData* rowsMimeData() const
    {
        auto* data = new QMimeData;
        data->setData(imagelist::ImageRowsModel::RowsMimeType, m_token);
        return data;
    }
    bool isOwnDrag(const QMimeData* data) const
    {
        return data && data->data(imagelist::ImageRowsModel::RowsMimeType) == m_token;
    }
    // Where a drag of rows over the view would put them: before this row, or after the last one when it is -1;
    // nothing while no drag of rows is over the view.
    std::optional<int> dropRow() const { return m_dropRow; }

protected:
    // The selected rows were dropped before `row`, or after the last row when it is -1.
    virtual void rowsDroppedBefore(int row) = 0;
    // Where rows dropped at `point` land: before the row under it, or after the last row when there is none.
    virtual int dropRowAt(QPoint point) const { return this->indexAt(point).row(); }
    // Draws where the rows would land, for the pointer at `point`.
    virtual void paintDropMark(QPainter& painter, int row, QPoint point) = 0;

    // A hidden view tells a screen reader nothing of the moves made in the view that is shown, whose selection it
    // shares; Qt's table would announce its own cells.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        if (this->isVisible())
            View::currentChanged(current, previous);
        else
            QAbstractItemView::currentChanged(current, previous);
    }
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override
    {
        if (this->isVisible())
            View::selectionChanged(selected, deselected);
        else
            QAbstractItemView::selectionChanged(selected, deselected);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier
            && this->contextMenuPolicy() == Qt::CustomContextMenu) {
            const QRect item = this->visualRect(this->currentIndex());
            emit this->customContextMenuRequested(item.isValid() ? item.center() : QPoint(0, 0));
            return;
        }
        // Qt moves nothing when the key leads to the current row; in a list, Home on an unselected first row
        // still selects it.
        const QModelIndex before = this->currentIndex();
        View::keyPressEvent(event);
        const bool jump = event->key() == Qt::Key_Home || event->key() == Qt::Key_End || event->key() == Qt::Key_PageUp
            || event->key() == Qt::Key_PageDown;
        if (jump && before.isValid() && this->currentIndex() == before)
            this->selectionModel()->select(before, this->selectionCommand(before, event) | QItemSelectionModel::Rows);
    }

    void startDrag(Qt::DropActions) override
    {
        if (!this->selectionModel()->hasSelection())
            return;
        // The drop rearranges the rows itself; nothing is removed when the drag ends.
        auto* drag = new QDrag(this);
        drag->setMimeData(rowsMimeData());
        drag->exec(Qt::MoveAction, Qt::MoveAction);
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (isOwnDrag(event->mimeData()))
            View::dragEnterEvent(event);
        else
            event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (!isOwnDrag(event->mimeData())) {
            event->ignore();
            return;
        }
        View::dragMoveEvent(event); // scrolling at the edges
        // Qt refuses a move onto a selected row of the same view; here that is a drop before that row.
        event->setDropAction(Qt::MoveAction);
        event->accept();
        m_dropPoint = event->position().toPoint();
        setDropRow(dropRowAt(m_dropPoint));
    }

    void dragLeaveEvent(QDragLeaveEvent* event) override
    {
        setDropRow(std::nullopt);
        View::dragLeaveEvent(event);
    }

    void dropEvent(QDropEvent* event) override
    {
        if (!isOwnDrag(event->mimeData())) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
        setDropRow(std::nullopt);
        this->stopAutoScroll();
        this->setState(QAbstractItemView::NoState);
        this->viewport()->update();
        rowsDroppedBefore(dropRowAt(event->position().toPoint()));
    }

    void paintEvent(QPaintEvent* event) override
    {
        View::paintEvent(event);
        // Without a current row nothing else shows that the view has the focus.
        if (this->hasFocus() && !this->currentIndex().isValid()) {
            QPainter painter(this->viewport());
            widgets::drawFocusMark(
                painter, this->viewport()->rect().adjusted(1, 1, -1, -1), this->palette().color(QPalette::Base));
        }
        if (m_dropRow && this->model()) {
            QPainter painter(this->viewport());
            painter.setPen(QPen(this->palette().color(QPalette::Text), 2));
            paintDropMark(painter, *m_dropRow, m_dropPoint);
        }
    }

    void focusInEvent(QFocusEvent* event) override
    {
        View::focusInEvent(event);
        this->viewport()->update(); // the whole-view focus mark
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        View::focusOutEvent(event);
        this->viewport()->update();
    }

private:
    void setDropRow(std::optional<int> row)
    {
        if (row == m_dropRow)
            return;
        m_dropRow = row;
        this->viewport()->update();
    }

    QByteArray m_token;
    std::optional<int> m_dropRow;
    QPoint m_dropPoint;
};

} // namespace mirevo::app
