#include "picture_grid.h"

#include "row_pictures.h"

#include <QAccessibleWidget>
#include <QFileInfo>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <limits>

namespace mirevo::app {

namespace {

using imagelist::ImageRowsModel;

// One picture of the grid as a screen reader meets it: its row's file name, and its pixel size as the
// description. It stands for a place in the list rather than an image, so that moving rows needs no new items.
class PictureAccessible : public QAccessibleInterface {
public:
    PictureAccessible(PictureGrid* grid, int row)
        : m_grid(grid)
        , m_row(row)
    {
    }

    int row() const { return m_row; }

    // The list's model goes before the views when the window closes.
    bool isValid() const override { return m_grid && m_grid->model() && m_row < m_grid->model()->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_grid.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override { }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const ImageRow& image = rows()[m_row];
        if (t == QAccessible::Name)
            return QFileInfo(image.path).fileName();
        if (t == QAccessible::Description && image.width >= 0 && image.height >= 0)
            return PictureGrid::tr("%1 × %2 pixels").arg(image.width).arg(image.height);
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect item = m_grid->visualRect(index());
        return QRect(m_grid->viewport()->mapToGlobal(item.topLeft()), item.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = m_grid->selectionModel()->isRowSelected(m_row);
        state.focused = m_grid->hasFocus() && m_grid->currentIndex().row() == m_row;
        state.invisible = !m_grid->isVisible();
        state.offscreen = !m_grid->viewport()->rect().intersects(m_grid->visualRect(index()));
        return state;
    }

private:
    using ImageRow = imagelist::ImageRow;

    const QList<ImageRow>& rows() const { return static_cast<const ImageRowsModel*>(m_grid->model())->rows(); }
    QModelIndex index() const { return m_grid->model()->index(m_row, m_grid->modelColumn()); }

    QPointer<PictureGrid> m_grid;
    int m_row;
};

// The grid as a list of its pictures, one item a row. Qt's own list of an item view offers every column of the
// model as an item, which would make a screen reader read each image three times, by path and by numbers.
class GridAccessible : public QAccessibleWidget {
public:
    explicit GridAccessible(PictureGrid* grid)
        : QAccessibleWidget(grid, QAccessible::List)
    {
    }

    ~GridAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return grid()->model() ? grid()->model()->rowCount() : 0; }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto known = m_items.constFind(index); known != m_items.constEnd())
            return QAccessible::accessibleInterface(*known);
        auto* item = new PictureAccessible(grid(), index);
        m_items.insert(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child || !child->isValid() || child->role() != QAccessible::ListItem || child->parent() != this)
            return -1;
        return static_cast<const PictureAccessible*>(child)->row();
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QModelIndex index = grid()->indexAt(grid()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = grid()->currentIndex();
        return grid()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

    // The rows from `first` to `last` show other images now: a screen reader that keeps the items' names
    // hears of it.
    void placesChanged(int first, int last)
    {
        for (auto item = m_items.cbegin(); item != m_items.cend(); ++item) {
            if (item.key() < first || item.key() > last)
                continue;
            for (const auto change : { QAccessible::NameChanged, QAccessible::DescriptionChanged }) {
                QAccessibleEvent event(grid(), change);
                event.setChild(item.key());
                QAccessible::updateAccessibility(&event);
            }
        }
    }

private:
    PictureGrid* grid() const { return static_cast<PictureGrid*>(widget()); }

    mutable QHash<int, QAccessible::Id> m_items;
};

QAccessibleInterface* gridAccessible(const QString&, QObject* object)
{
    if (auto* grid = qobject_cast<PictureGrid*>(object))
        return new GridAccessible(grid);
    return nullptr;
}

} // namespace

PictureGrid::PictureGrid(QWidget* parent, imagelist::ImageRowsModel& rows, thumbs::PictureCache& cache)
    : RowsView<QListView>(parent)
{
    static const bool described = (QAccessible::installFactory(gridAccessible), true);
    Q_UNUSED(described);
    setFlow(LeftToRight);
    setWrapping(true);
    setResizeMode(Adjust);
    // Every cell alike: the delegate is asked its size once, not for each of 100,000 rows.
    setUniformItemSizes(true);
    setVerticalScrollMode(ScrollPerPixel);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setModel(&rows);
    setModelColumn(ImageRowsModel::FileColumn);
    m_pictures = new RowPictures(
        this, ImageRowsModel::FileColumn, RowPictures::Layout::AboveText, QSize(DefaultPicture, DefaultPicture), cache);
    setGridSize(m_pictures->cellSize());

    const auto changed = [this](int first, int last) {
        if (!QAccessible::isActive())
            return;
        if (auto* list = dynamic_cast<GridAccessible*>(QAccessible::queryAccessibleInterface(this)))
            list->placesChanged(first, last);
    };
    constexpr int End = std::numeric_limits<int>::max();
    connect(&rows, &QAbstractItemModel::dataChanged, this,
        [changed](const QModelIndex& from, const QModelIndex& to) { changed(from.row(), to.row()); });
    connect(&rows, &QAbstractItemModel::rowsMoved, this,
        [changed](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
            changed(std::min(first, to), std::max(last, to));
        });
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved }) {
        connect(&rows, signal, this, [changed](const QModelIndex&, int first, int) { changed(first, End); });
    }
    connect(&rows, &QAbstractItemModel::layoutChanged, this, [changed] { changed(0, End); });
    connect(&rows, &QAbstractItemModel::modelReset, this, [changed] { changed(0, End); });
}

int PictureGrid::pictureSize() const
{
    return m_pictures->box().width();
}

void PictureGrid::setPictureSize(int size)
{
    size = std::clamp(size, SmallestPicture, LargestPicture);
    if (size == pictureSize())
        return;
    m_pictures->setBox(QSize(size, size));
    setGridSize(m_pictures->cellSize());
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

int PictureGrid::dropRowAt(QPoint point) const
{
    const QModelIndex under = indexAt(point);
    if (under.isValid())
        return under.row();
    // Beside the end of a line: before the first picture of the next line.
    for (int x = point.x() - gridSize().width(); x >= 0; x -= gridSize().width()) {
        if (const QModelIndex last = indexAt(QPoint(x, point.y())); last.isValid())
            return last.row() + 1 < model()->rowCount() ? last.row() + 1 : -1;
    }
    return -1;
}

void PictureGrid::paintDropMark(QPainter& painter, int row, QPoint point)
{
    // A line between two pictures: before the one under the pointer, or after the last one of its line.
    const int rows = model()->rowCount();
    if (rows == 0)
        return;
    const QRect item = visualRect(model()->index(row >= 0 ? row : rows - 1, modelColumn()));
    QRect before;
    if (row > 0)
        before = visualRect(model()->index(row - 1, modelColumn()));
    int x = item.left() + 1;
    QRect line = item;
    if (row < 0) {
        x = item.right();
    } else if (before.isValid() && before.top() != item.top() && point.y() <= before.bottom()) {
        x = before.right();
        line = before;
    }
    painter.drawLine(x, line.top() + 2, x, line.bottom() - 2);
}

} // namespace mirevo::app
