#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace mirevo::imagelist {

// One image of the list: its path as it was given, and its size in pixels (-1 while unknown).
struct ImageRow {
    QString path;
    qint32 width = -1;
    qint32 height = -1;
    bool operator==(const ImageRow&) const = default;
};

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

    const QList<ImageRow>& rows() const { return m_rows; }
    void appendRows(const QList<ImageRow>& rows);
    void clear();

private:
    QList<ImageRow> m_rows;
};

} // namespace mirevo::imagelist
