#include "image_rows_model.h"

namespace mirevo::imagelist {

int ImageRowsModel::rowCount(const QModelIndex& parent) const
{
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

void ImageRowsModel::appendRows(const QList<ImageRow>& rows)
{
    if (rows.isEmpty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
    m_rows.append(rows);
    endInsertRows();
}

void ImageRowsModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

} // namespace mirevo::imagelist
