#pragma once

#include <QTableView>
#include <optional>

class QMimeData;

namespace mirevo::app {

// The image list: a table of rows whose selected rows can be dragged to another place in the same list.
// Drags from anywhere else are left to the window (files dropped from the desktop).
class ImageListView : public QTableView {
    Q_OBJECT

public:
    explicit ImageListView(QWidget* parent = nullptr);

    // What a drag of this list's rows carries; only this list takes it.
    QMimeData* rowsMimeData() const;
    bool isOwnDrag(const QMimeData* data) const;
    // Where a drag of rows over the list would put them: before this row, or after the last one when it is -1;
    // nothing while no drag of rows is over the list.
    std::optional<int> dropRow() const { return m_dropRow; }

signals:
    // The selected rows were dropped on `row`, or below the last row when it is -1.
    void rowsDropped(int row);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setDropRow(std::optional<int> row);

    QByteArray m_token;
    std::optional<int> m_dropRow;
};

} // namespace mirevo::app
