/*
 * Presents an fb::ResultSet, which it does not own, as a flat table: counts come straight from the
 * set, cell text is formatted by value type, and row colour, tooltips and indicator pictures come
 * from a colour and callbacks set on the model. After the set is reopened, refresh() makes views
 * read counts and cells again. setRowBackground and setRowMark notify views at once; a new tip
 * shows when a view next asks.
 */
#include "ResultSetModel.h"

#include "fb/ResultSet.h"

#include <QBrush>
#include <QDate>
#include <QFont>

namespace velmora {

ResultSetModel::ResultSetModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void ResultSetModel::setResultSet(const fb::ResultSet *set)
{
    // The reset brackets the pointer swap, so views drop their indexes before m_set changes.
    beginResetModel();
    m_set = set;
    endResetModel();
}

void ResultSetModel::refresh()
{
    // An empty reset: nothing changes here, but views ask the set again for counts and every cell.
    beginResetModel();
    endResetModel();
}

void ResultSetModel::setRowBackground(const QColor &colour, Rows rows)
{
    m_background = colour;
    m_rows = rows;
    // With no rows, index(rowCount() - 1, ...) would be invalid, so no signal is sent.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::BackgroundRole});
}

void ResultSetModel::setRowTip(RowTip tip)
{
    m_tip = std::move(tip);
}

void ResultSetModel::setRowMark(RowMark mark)
{
    m_mark = std::move(mark);
    if (rowCount() > 0)
        Q_EMIT headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

int ResultSetModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent has no children, and a null set gives 0 rows.
    return parent.isValid() || !m_set ? 0 : m_set->rowCount();
}

int ResultSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_set ? 0 : m_set->columnCount();
}

QVariant ResultSetModel::data(const QModelIndex &index, int role) const
{
    // The set may have been reopened with fewer rows before refresh() came:
    // such cells read as empty rather than out of range.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: return display(index.row(), index.column());
    case Qt::BackgroundRole: return background(index.row());
    case Qt::ToolTipRole: return m_tip ? QVariant(m_tip(index.row())) : QVariant();
    default: return {};
    }
}

QVariant ResultSetModel::display(int row, int column) const
{
    const QVariant value = m_set->value(row, column);
    if (value.isNull())
        return {};
    // A date such as 2026-12-10 reads 10/12/2026; a date-time gets its time with dots, as
    // 10.05.00.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh.mm.ss"));
    return value.toString();
}

QVariant ResultSetModel::background(int row) const
{
    // With Alternate, row 0 stays plain and row 1 is coloured.
    if (!m_background.isValid() || (m_rows == Rows::Alternate && row % 2 == 0))
        return {};
    return QBrush(m_background);
}

QVariant ResultSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        // columnCount() is 0 with no set, so m_set is only read while one is set.
        if (role == Qt::DisplayRole && section < columnCount())
            return m_set->columnName(section);
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }
    // The row indicator carries no number, only the row's mark.
    if (role == Qt::DecorationRole && m_mark && section < rowCount()) {
        const QPixmap mark = m_mark(section);
        if (!mark.isNull())
            return mark;
    }
    return {};
}

} // namespace velmora
