#include "row_pictures.h"

#include "widgets/focus_mark.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace mirevo::app {

namespace {

// Room around a grid's picture and its name, in logical pixels.
constexpr int GridMargin = 6;

} // namespace

RowPictures::RowPictures(QAbstractItemView* view, int column, Layout layout, QSize box, thumbs::PictureCache& cache)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_column(column)
    , m_layout(layout)
    , m_box(box)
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

void RowPictures::setBox(QSize box)
{
    if (box == m_box)
        return;
    m_box = box;
    m_waitingMark = QPixmap();
    m_noneMark = QPixmap();
    askSoon();
    m_view->viewport()->update();
}

QSize RowPictures::deviceBox() const
{
    const qreal ratio = m_view->devicePixelRatioF();
    return QSize(int(std::ceil(m_box.width() * ratio)), int(std::ceil(m_box.height() * ratio)));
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
    // A hidden view leaves the cache to the one that is shown.
    if (!m_cache || !m_view->isVisible())
        return;
    const QAbstractItemModel* model = m_view->model();
    const int rows = model->rowCount();
    QList<thumbs::PictureKey> wanted;
    if (rows > 0) {
        const QWidget* viewport = m_view->viewport();
        const int perLine = m_layout == Layout::AboveText ? std::max(1, viewport->width() / cellSize().width()) : 1;
        int first = m_view->indexAt(QPoint(1, 1)).row();
        int lastLine = m_view->indexAt(QPoint(1, viewport->height() - 1)).row();
        if (first < 0)
            first = 0;
        const int last = lastLine < 0 ? rows - 1 : std::min(rows - 1, lastLine + perLine - 1);
        // The rows in view, then as many below, which a page down shows next.
        const int ahead = std::min(rows - 1, last + (last - first + 1));
        const QSize box = deviceBox();
        for (int row = first; row <= ahead; ++row)
            wanted.append({ model->index(row, m_column).data().toString(), box });
    }
    m_cache->setWanted(wanted);
}

QSize RowPictures::cellSize() const
{
    return QSize(m_box.width() + 2 * GridMargin,
        GridMargin + m_box.height() + GridMargin + m_view->fontMetrics().height() + GridMargin);
}

QSize RowPictures::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (m_layout == Layout::AboveText)
        return cellSize();
    const QSize text = QStyledItemDelegate::sizeHint(option, index);
    return QSize(text.width() + m_box.width() + 4, std::max(text.height(), m_box.height() + 4));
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
    const QRectF frame = QRectF(QPointF(0, 0), QSizeF(m_box)).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRect(frame);
    if (none) {
        painter.drawLine(frame.topLeft(), frame.bottomRight());
        painter.drawLine(frame.topRight(), frame.bottomLeft());
    }
    painter.end();
    cached = pixmap;
    return cached;
}

QPixmap RowPictures::picture(const QString& path) const
{
    const QSize box = deviceBox();
    if (!m_cache)
        return mark(false);
    if (const std::optional<QImage> image = m_cache->picture(path, box)) {
        QPixmap picture = QPixmap::fromImage(*image);
        picture.setDevicePixelRatio(m_view->devicePixelRatioF());
        return picture;
    }
    return mark(m_cache->state(path, box) == thumbs::PictureState::None);
}

void RowPictures::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString path = index.data().toString();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QPixmap shown = picture(path);
    if (m_layout == Layout::BeforeText) {
        // The picture as the item's decoration, so that the style lays out, selects and marks the focus of the
        // whole cell as it does for any item.
        item.features |= QStyleOptionViewItem::HasDecoration;
        item.icon = QIcon(shown);
        item.decorationSize = m_box;
        item.decorationAlignment = Qt::AlignCenter;
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        return;
    }
    // A grid's cell: the picture centred over the file name, on the style's selection.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);
    const QRect cell = option.rect;
    const QSizeF logical = shown.deviceIndependentSize();
    const QRect pictureArea(cell.left() + GridMargin, cell.top() + GridMargin, m_box.width(), m_box.height());
    const QPointF at(pictureArea.left() + (pictureArea.width() - logical.width()) / 2,
        pictureArea.top() + (pictureArea.height() - logical.height()) / 2);
    painter->drawPixmap(at, shown);
    const QRect textArea(cell.left() + GridMargin / 2, pictureArea.bottom() + 1 + GridMargin, cell.width() - GridMargin,
        option.fontMetrics.height());
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textArea, Qt::AlignHCenter | Qt::AlignVCenter,
        option.fontMetrics.elidedText(QFileInfo(path).fileName(), Qt::ElideMiddle, textArea.width()));
    painter->restore();
    if (option.state & QStyle::State_HasFocus) {
        const QColor under = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        widgets::drawFocusMark(*painter, cell.adjusted(1, 1, -2, -2), under);
    }
}

} // namespace mirevo::app
