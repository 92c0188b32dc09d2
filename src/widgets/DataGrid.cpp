/*
 * Shows a result set through ResultSetModel in a read-only table view and keeps the view's current
 * row and the set's in step. A selection change moves the set through follow; refresh and
 * showCurrentRow move the selection to the set. A click, or Enter on the current row, moves the
 * set first and then emits rowClicked.
 */
#include "DataGrid.h"

#include "fb/ResultSet.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace velmora {

DataGrid::DataGrid(QWidget *parent) : QTableView(parent), m_model(new ResultSetModel(this))
{
    setModel(m_model);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    // Room for a 13 pixel row mark whether or not a row carries one.
    verticalHeader()->setFixedWidth(22);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is as tall as the font plus 6 pixels: a 14-pixel font gives 20-pixel rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Column widths from the first screenfuls of rows: a long list is
    // refreshed after every change and must not be measured whole.
    horizontalHeader()->setResizeContentsPrecision(100);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DataGrid::follow);
    connect(this, &QAbstractItemView::clicked, this, &DataGrid::click);
}

void DataGrid::setResultSet(fb::ResultSet *set)
{
    m_set = set;
    m_model->setResultSet(set);
    refresh();
}

void DataGrid::refresh()
{
    m_model->refresh();
    resizeColumnsToContents();
    showCurrentRow();
    Q_EMIT rowCountShown(m_model->rowCount());
}

void DataGrid::showCurrentRow()
{
    // A set row at or past the model's row count clears the selection. The current column is kept,
    // or 0 when there is no current index.
    if (m_set && m_set->row() < m_model->rowCount())
        setCurrentIndex(m_model->index(m_set->row(), qMax(0, currentIndex().column())));
    else
        selectionModel()->clear();
}

void DataGrid::follow(const QModelIndex &current)
{
    if (m_set && current.isValid())
        m_set->setRow(current.row());
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool picks = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    // Keypad Enter carries KeypadModifier, which is masked out so that it counts as an unmodified
    // key.
    if (picks && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && currentIndex().isValid()) {
        click(currentIndex());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::click(const QModelIndex &index)
{
    // follow runs first, so the receivers of rowClicked read the clicked row from the set.
    follow(index);
    Q_EMIT rowClicked();
}

} // namespace velmora
