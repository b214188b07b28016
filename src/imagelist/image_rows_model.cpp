/*
 * Keeps the image list as a flat table of path, width and height for Qt's views, with m_rows as
 * its data. Methods that change the rows announce it through Qt's model signals, which must
 * enclose or follow the change as each signal demands. Reordering goes through a layout change,
 * which carries persistent indices along with their rows. Removal and insertion report row ranges
 * while these are few, and otherwise reset the model. Both expect ascending row numbers without
 * repeats.
 */
#include "image_rows_model.h"

#include <QMimeData>
#include <vector>

namespace mirevo::imagelist {

int ImageRowsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell of the table, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ImageRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImageRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ImageRow& row = m_rows[index.row()];
    // Negative sizes stand for unknown and give an empty text.
    const auto number = [](qint32 n) { return n < 0 ? QString() : QString::number(n); };
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case FileColumn:
            return row.path;
        case WidthColumn:
            return number(row.width);
        case HeightColumn:
            return number(row.height);
        }
    }
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == FileColumn ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    return {};
}

QVariant ImageRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case FileColumn:
            return tr("Image File");
        case WidthColumn:
            return tr("Width");
        case HeightColumn:
            return tr("Height");
        }
    }
    if (role == Qt::TextAlignmentRole)
        return int((section == FileColumn ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    return {};
}

QStringList ImageRowsModel::paths() const
{
    QStringList paths;
    paths.reserve(m_rows.size());
    for (const ImageRow& row : m_rows)
        paths.append(row.path);
    return paths;
}

void ImageRowsModel::appendRows(const QList<ImageRow>& rows)
{
    if (rows.isEmpty())
        return;
    // The last row is inclusive: two rows added to three are announced as 3 to 4.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
    m_rows.append(rows);
    endInsertRows();
}

Qt::ItemFlags ImageRowsModel::flags(const QModelIndex& index) const
{
    // Rows are dropped between and onto rows, and below the last one (the top level).
    return QAbstractTableModel::flags(index) | Qt::ItemIsDropEnabled
        | (index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
}

bool ImageRowsModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    return data && data->hasFormat(RowsMimeType);
}

// Swaps the contents of two rows and reports both as changed data. Persistent indices keep their
// row numbers, so a selection stays in place rather than following the images.
void ImageRowsModel::exchangeRows(int a, int b)
{
    if (a == b)
        return;
    std::swap(m_rows[a], m_rows[b]);
    emit dataChanged(index(a, 0), index(a, ColumnCount - 1));
    emit dataChanged(index(b, 0), index(b, ColumnCount - 1));
}

void ImageRowsModel::moveRowTo(int from, int to)
{
    if (from == to)
        return;
    // Qt names the destination as the row that the moved one will stand before, counted before the move.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // Here `to` is the row's final place: moving 2 to 5 is announced with destination 6, yet the
    // row ends at 5.
    m_rows.move(from, to);
    endMoveRows();
}

// Gives the new order as old row numbers: entry i is the row that comes to stand at i. The moved
// rows keep the sequence of `moved`, must lie in 0 to count - 1 and must not repeat. With count 5,
// moved {1, 3} and before 3, the result is 0, 2, 1, 3, 4.
std::vector<int> orderMovingBefore(int count, const QList<int>& moved, int before)
{
    std::vector<bool> isMoved(size_t(count), false);
    for (int row : moved)
        isMoved[size_t(row)] = true;
    // A moved row cannot serve as the landmark, so the next row that stays put takes its place; in
    // the example 3 becomes 4.
    while (before >= 0 && before < count && isMoved[size_t(before)])
        ++before;
    // From here on -1 means the end of the list, which the loop below cannot meet as a row.
    if (before >= count)
        before = -1;
    std::vector<int> order;
    order.reserve(size_t(count));
    for (int row = 0; row < count; ++row) {
        if (row == before)
            order.insert(order.end(), moved.begin(), moved.end());
        if (!isMoved[size_t(row)])
            order.push_back(row);
    }
    if (before < 0)
        order.insert(order.end(), moved.begin(), moved.end());
    return order;
}

void ImageRowsModel::moveRowsBefore(const QList<int>& moved, int before)
{
    if (moved.isEmpty())
        return;
    // A new order rather than moves, so that a view's persistent indices follow their rows in one change.
    reorder(0, orderMovingBefore(int(m_rows.size()), moved, before));
}

// Rearranges the rows from `first` on; `order` holds offsets from `first` and must name each
// offset below its size once, since rows are moved out as they are read. With first 10 and order
// {2, 0, 1}, old row 12 goes to 10, 10 to 11 and 11 to 12.
void ImageRowsModel::reorder(int first, const std::vector<int>& order)
{
    if (order.empty())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The inverse of `order`: looked up by old offset, it gives the new row number.
    std::vector<int> newIndexOf(order.size());
    QList<ImageRow> reordered;
    reordered.reserve(qsizetype(order.size()));
    for (size_t i = 0; i < order.size(); ++i) {
        newIndexOf[size_t(order[i])] = first + int(i);
        reordered.append(std::move(m_rows[first + order[i]]));
    }
    // Written back only after the whole range has been read, because a target row may still be a
    // source for a later one.
    std::move(reordered.begin(), reordered.end(), m_rows.begin() + first);
    // Fetched after the announcement above, since views may create persistent indices in answer to
    // it.
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList updated;
    updated.reserve(persistent.size());
    for (const QModelIndex& old : persistent) {
        const int row = old.row();
        const bool inside = row >= first && row < first + int(order.size());
        updated.append(inside ? index(newIndexOf[size_t(row - first)], old.column()) : old);
    }
    changePersistentIndexList(persistent, updated);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ImageRowsModel::removeRowsAt(const QList<int>& removed)
{
    if (removed.isEmpty())
        return;
    // Row by row removal costs a shift of the rest each time; many scattered rows go in one rebuild.
    constexpr int MaxRanges = 32;
    QList<QPair<int, int>> ranges; // first, last
    // Joins neighbouring rows: {2, 3, 7} becomes the ranges 2 to 3 and 7 to 7.
    for (int row : removed) {
        if (!ranges.isEmpty() && ranges.last().second + 1 == row)
            ranges.last().second = row;
        else
            ranges.append({ row, row });
    }
    if (ranges.size() <= MaxRanges) {
        // From the back, so that the row numbers of the ranges still to go stay right.
        for (auto it = ranges.crbegin(); it != ranges.crend(); ++it) {
            beginRemoveRows({}, it->first, it->second);
            m_rows.remove(it->first, it->second - it->first + 1);
            endRemoveRows();
        }
        return;
    }
    beginResetModel();
    QList<ImageRow> kept;
    kept.reserve(m_rows.size() - removed.size());
    // `next` advances only on a match, so one pass over the rows suffices as long as `removed`
    // ascends.
    qsizetype next = 0;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (next < removed.size() && removed[next] == row)
            ++next;
        else
            kept.append(std::move(m_rows[row]));
    }
    m_rows = std::move(kept);
    endResetModel();
}

// Puts rows[i] at row at[i], counted in the finished list, so the two lists must be equally long.
// Inserting x and y at {1, 3} into A, B, C gives A, x, B, y, C.
void ImageRowsModel::insertRowsAt(const std::vector<int>& at, const QList<ImageRow>& rows)
{
    if (at.empty())
        return;
    // As with removal: a few runs one by one, many scattered rows in one rebuild.
    constexpr int MaxRuns = 32;
    // Counting ends once the limit is passed, as the exact number no longer matters then.
    int runs = 1;
    for (size_t i = 1; i < at.size() && runs <= MaxRuns; ++i)
        runs += at[i] != at[i - 1] + 1;
    if (runs <= MaxRuns) {
        size_t i = 0;
        // Front to back, unlike removal: a position in the finished list is right only once the
        // runs before it are in.
        while (i < at.size()) {
            size_t end = i + 1;
            while (end < at.size() && at[end] == at[end - 1] + 1)
                ++end;
            beginInsertRows({}, at[i], at[end - 1]);
            // The tail is set aside and put back once per run, so a long run shifts it no more
            // often than a short one.
            QList<ImageRow> after = m_rows.mid(at[i]);
            m_rows.resize(at[i]);
            m_rows.append(rows.mid(qsizetype(i), qsizetype(end - i)));
            m_rows.append(std::move(after));
            endInsertRows();
            i = end;
        }
        return;
    }
    beginResetModel();
    QList<ImageRow> merged;
    merged.reserve(m_rows.size() + rows.size());
    qsizetype kept = 0;
    size_t next = 0;
    // Walks the places of the finished list, taking the new row due there or else the next old
    // one.
    for (qsizetype place = 0; place < m_rows.size() + rows.size(); ++place) {
        if (next < at.size() && at[next] == place)
            merged.append(rows[qsizetype(next++)]);
        else
            merged.append(std::move(m_rows[kept++]));
    }
    m_rows = std::move(merged);
    endResetModel();
}

void ImageRowsModel::clear()
{
    // An empty list needs no reset, which would make views drop their state for nothing.
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

} // namespace mirevo::imagelist
