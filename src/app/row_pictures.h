#pragma once

#include "thumbs/picture_cache.h"

#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

class QAbstractItemView;
class QTableView;

namespace mirevo::app {

// The small picture of each row before its path, from the picture cache: the rows in view are asked for,
// first to last, whenever the view scrolls, resizes or its rows change; the view is painted again as pictures
// come. A row whose picture is still coming shows an empty frame; one without a picture shows a crossed one.
class RowPictures : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Logical pixels; the pictures are made at the screen's device pixels of that.
    static constexpr QSize PictureBox { 64, 40 };

    // Paints the `column` of `view`, whose model's display text of that column is the image's path.
    RowPictures(QTableView* view, int column, thumbs::PictureCache& cache);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize deviceBox() const;
    QPixmap mark(bool none) const;
    // Asks for the pictures of the rows in view, soon: several changes in one turn of the event loop ask once.
    void askSoon();
    void ask();

    QTableView* m_view;
    QWidget* m_viewport;
    int m_column;
    QPointer<thumbs::PictureCache> m_cache; // it may go before the view
    QTimer m_askTimer;
    mutable QPixmap m_waitingMark;
    mutable QPixmap m_noneMark;
};

} // namespace mirevo::app
