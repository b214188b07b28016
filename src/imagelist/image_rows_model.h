#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <vector>

namespace mirevo::imagelist {

// One image of the list: its path as it was given, and its size in pixels (-1 while unknown).
struct ImageRow {
    QString path;
    qint32 width = -1;
    qint32 height = -1;
    bool operator==(const ImageRow&) const = default;
};

// The order of `count` rows once the rows at the sorted indices `moved` go as one block before the row at
// `before` (see ImageRowsModel::moveRowsBefore): for each place, the index of the row that goes there.
std::vector<int> orderMovingBefore(int count, const QList<int>& moved, int before);

// The image list, top to bottom in gallery order. Duplicates are allowed.
class ImageRowsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { FileColumn, WidthColumn, HeightColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Rows are dragged within a view under this type; the view that starts the drag does the moving.
    static inline const QString RowsMimeType = QStringLiteral("application/x-mirevo-rows");
    QStringList mimeTypes() const override { return { RowsMimeType }; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(
        const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) const override;

    const QList<ImageRow>& rows() const { return m_rows; }
    // The rows' paths in list order: what a page shows.
    QStringList paths() const;
    void appendRows(const QList<ImageRow>& rows);
    void clear();

    // Exchanges the contents of two rows; the rows themselves, and so what is selected, stay where they are.
    void exchangeRows(int a, int b);
    // Moves one row so that it ends at index `to`; the other rows close up behind it.
    void moveRowTo(int from, int to);
    // Moves the rows at the sorted indices `moved` as one block, in their order, before the row at `before`, or
    // to the end when `before` is -1. When `before` is itself moved, the block goes before the first row after
    // it that is not moved.
    void moveRowsBefore(const QList<int>& moved, int before);
    // Puts the rows from `first` on in a new order: `order[i]` is the index, counted from `first`, of the row that
    // goes to `first + i`. A view's selection and current row follow their rows.
    void reorder(int first, const std::vector<int>& order);
    // Removes the rows at the sorted indices `removed`.
    void removeRowsAt(const QList<int>& removed);
    // Puts `rows` back at the sorted indices `at`, counted in the list they make together with the rows there.
    void insertRowsAt(const std::vector<int>& at, const QList<ImageRow>& rows);

private:
    QList<ImageRow> m_rows;
};

} // namespace mirevo::imagelist
