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
    connect(&cache, &thumbs::PictureCache::pictureReady, this, &RowPictures::repaintPicture);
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

std::pair<int, int> RowPictures::rowsInView() const
{
    const int rows = m_view->model()->rowCount();
    if (rows == 0)
        return { 0, -1 };
    const QWidget* viewport = m_view->viewport();
    const int perLine = m_layout == Layout::AboveText ? std::max(1, viewport->width() / cellSize().width()) : 1;
    const int first = std::max(0, m_view->indexAt(QPoint(1, 1)).row());
    const int lastLine = m_view->indexAt(QPoint(1, viewport->height() - 1)).row();
    return { first, lastLine < 0 ? rows - 1 : std::min(rows - 1, lastLine + perLine - 1) };
}

void RowPictures::repaintPicture(const QString& path, QSize box)
{
    if (box != deviceBox() || !m_view->isVisible())
        return;
    // Only the cells of that image: a whole grid of large pictures is not painted again for each that comes.
    const auto [first, last] = rowsInView();
    const QAbstractItemModel* model = m_view->model();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model->index(row, m_column);
        if (index.data().toString() == path)
            m_view->viewport()->update(m_view->visualRect(index));
    }
}

void RowPictures::ask()
{
    // A hidden view leaves the cache to the one that is shown.
    if (!m_cache || !m_view->isVisible())
        return;
    const QAbstractItemModel* model = m_view->model();
    const auto [first, last] = rowsInView();
    QList<thumbs::PictureKey> wanted;
    if (last >= first) {
        // The rows in view, then as many below, which a page down shows next.
        const int ahead = std::min(model->rowCount() - 1, last + (last - first + 1));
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

std::optional<QImage> RowPictures::made(const QString& path) const
{
    return m_cache ? m_cache->picture(path, deviceBox()) : std::nullopt;
}

QPixmap RowPictures::markFor(const QString& path) const
{
    return mark(m_cache && m_cache->state(path, deviceBox()) == thumbs::PictureState::None);
}

void RowPictures::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString path = index.data().toString();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const std::optional<QImage> image = made(path);
    const qreal ratio = m_view->devicePixelRatioF();
    if (m_layout == Layout::BeforeText) {
        // The picture as the item's decoration, so that the style lays out, selects and marks the focus of the
        // whole cell as it does for any item.
        QPixmap shown = image ? QPixmap::fromImage(*image) : markFor(path);
        if (image)
            shown.setDevicePixelRatio(ratio);
        item.features |= QStyleOptionViewItem::HasDecoration;
        item.icon = QIcon(shown);
        item.decorationSize = m_box;
        item.decorationAlignment = Qt::AlignCenter;
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        return;
    }
    // A grid's cell: the picture centred over the file name, on the style's selection. Drawn straight from the
    // cache's image, without a copy for each cell at each paint.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);
    const QRect cell = option.rect;
    const QRect pictureArea(cell.left() + GridMargin, cell.top() + GridMargin, m_box.width(), m_box.height());
    const QSizeF logical = image ? QSizeF(image->size()) / ratio : QSizeF(m_box);
    const QRectF target(QPointF(pictureArea.left() + (pictureArea.width() - logical.width()) / 2,
                            pictureArea.top() + (pictureArea.height() - logical.height()) / 2),
        logical);
    if (image)
        painter->drawImage(target, *image);
    else
        painter->drawPixmap(target.topLeft(), markFor(path));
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
