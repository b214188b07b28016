#include "row_pictures.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <cmath>

namespace mirevo::app {

RowPictures::RowPictures(QTableView* view, int column, thumbs::PictureCache& cache)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_column(column)
    , m_cache(&cache)
{
    m_askTimer.setSingleShot(true);
    m_askTimer.setInterval(0);
    connect(&m_askTimer, &QTimer::timeout, this, &RowPictures::ask);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &RowPictures::askSoon);
    connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, this, &RowPictures::askSoon);
    QAbstractItemModel* model = view->model();
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(model, signal, this, &RowPictures::askSoon);
    connect(model, &QAbstractItemModel::modelReset, this, &RowPictures::askSoon);
    connect(model, &QAbstractItemModel::layoutChanged, this, &RowPictures::askSoon);
    connect(model, &QAbstractItemModel::dataChanged, this, &RowPictures::askSoon);
    connect(&cache, &thumbs::PictureCache::pictureReady, view->viewport(), [this] { m_view->viewport()->update(); });
    m_viewport->installEventFilter(this);
    view->setItemDelegateForColumn(column, this);
}

QSize RowPictures::deviceBox() const
{
    const qreal ratio = m_view->devicePixelRatioF();
    return QSize(int(std::ceil(PictureBox.width() * ratio)), int(std::ceil(PictureBox.height() * ratio)));
}

bool RowPictures::eventFilter(QObject* watched, QEvent* event)
{
    // Only compared: while the view is taken down its viewport still has events, and the view is no view any more.
    if (watched == m_viewport) {
        // More or fewer rows in view.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            askSoon();
        return false;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

void RowPictures::askSoon()
{
    m_askTimer.start();
}

void RowPictures::ask()
{
    if (!m_cache)
        return;
    const QAbstractItemModel* model = m_view->model();
    const int rows = model->rowCount();
    QList<thumbs::PictureKey> wanted;
    if (rows > 0 && m_view->isVisible()) {
        int first = m_view->rowAt(0);
        int last = m_view->rowAt(m_view->viewport()->height() - 1);
        if (first < 0)
            first = 0;
        if (last < 0)
            last = rows - 1;
        // The rows in view, then as many below, which a page down shows next.
        const int ahead = std::min(rows - 1, last + (last - first + 1));
        const QSize box = deviceBox();
        for (int row = first; row <= ahead; ++row)
            wanted.append({ model->index(row, m_column).data().toString(), box });
    }
    m_cache->setWanted(wanted);
}

QSize RowPictures::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize text = QStyledItemDelegate::sizeHint(option, index);
    return QSize(text.width() + PictureBox.width() + 4, std::max(text.height(), PictureBox.height() + 4));
}

QPixmap RowPictures::mark(bool none) const
{
    // An empty frame while a picture comes; crossed when there is none to be had.
    const qreal ratio = m_view->devicePixelRatioF();
    QPixmap& cached = none ? m_noneMark : m_waitingMark;
    if (!cached.isNull() && qFuzzyCompare(cached.devicePixelRatio(), ratio))
        return cached;
    QPixmap pixmap(deviceBox());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_view->palette().color(QPalette::Mid), 1));
    const QRectF frame = QRectF(QPointF(0, 0), QSizeF(PictureBox)).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRect(frame);
    if (none) {
        painter.drawLine(frame.topLeft(), frame.bottomRight());
        painter.drawLine(frame.topRight(), frame.bottomLeft());
    }
    painter.end();
    cached = pixmap;
    return cached;
}

void RowPictures::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The picture as the item's decoration, so that the style lays out, selects and marks the focus of the
    // whole cell as it does for any item.
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString path = index.data().toString();
    const QSize box = deviceBox();
    QPixmap picture;
    if (!m_cache) {
        picture = mark(false);
    } else if (const std::optional<QImage> image = m_cache->picture(path, box)) {
        picture = QPixmap::fromImage(*image);
        picture.setDevicePixelRatio(m_view->devicePixelRatioF());
    } else {
        picture = mark(m_cache->state(path, box) == thumbs::PictureState::None);
    }
    item.features |= QStyleOptionViewItem::HasDecoration;
    item.icon = QIcon(picture);
    item.decorationSize = PictureBox;
    item.decorationAlignment = Qt::AlignCenter;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
}

} // namespace mirevo::app
