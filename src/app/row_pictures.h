#pragma once

#include "thumbs/picture_cache.h"

#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <optional>
#include <utility>

class QAbstractItemView;

namespace mirevo::app {

// The pictures of a view's rows, from the picture cache: the rows in view are asked for, first to last, whenever
// the view scrolls, resizes or its rows change, and only while the view is shown; the view is painted again as
// pictures come. A row whose picture is still coming shows an empty frame; one without a picture shows a crossed
// one.
class RowPictures : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Layout {
        BeforeText, // a small picture before the path, in a line of a table
        AboveText, // a large picture over the file name, in a cell of a grid
    };

    // The list's pictures, in logical pixels; they are made at the screen's device pixels of that.
    static constexpr QSize PictureBox { 64, 40 };

    // Paints the `column` of `view`, whose model's display text of that column is the image's path.
    RowPictures(QAbstractItemView* view, int column, Layout layout, QSize box, thumbs::PictureCache& cache);

    QSize box() const { return m_box; }
    void setBox(QSize box);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The cell of a grid, the same for every row.
    QSize cellSize() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize deviceBox() const;
    // The first and the last row that show, at least in part; none when the first is after the last.
    std::pair<int, int> rowsInView() const;
    std::optional<QImage> made(const QString& path) const;
    // The frame of a picture still coming, or crossed for an image without one.
    QPixmap markFor(const QString& path) const;
    QPixmap mark(bool none) const;
    void repaintPicture(const QString& path, QSize box);
    // Asks for the pictures of the rows in view, soon: several changes in one turn of the event loop ask once.
    void askSoon();
    void ask();

    QAbstractItemView* m_view;
    QWidget* m_viewport;
    int m_column;
    Layout m_layout;
    QSize m_box;
    QPointer<thumbs::PictureCache> m_cache; // it may go before the view
    QTimer m_askTimer;
    mutable QPixmap m_waitingMark;
    mutable QPixmap m_noneMark;
};

} // namespace mirevo::app
