/*
 * Runs the cycle that every table page shares over a result set that other parts of the program
 * also read. A grid click, or Enter on the grid, calls selectRow. selectRow locks the row, reads
 * it again into m_heldRow and lets the subclass fill its fields. The three change buttons go
 * through apply, which checks, asks, releases the lock, runs the subclass's statement, reopens the
 * set and finds the typed row again. m_rowId alone records which row the page owns, because others
 * may move the set's current row. After a failed change the fields keep what was typed.
 */
#include "tables/TablePage.h"

#include "db/Fdm.h"
#include "db/Texts.h"
#include "fb/ResultSet.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "tables/TableFields.h"
#include "widgets/DataGrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QString lockRefusal = QStringLiteral("Record bloccato da un altro utente!");
const QString goneRefusal = QStringLiteral("Record eliminato da un altro utente!");

} // namespace

TablePage::TablePage(Tdm &dm, fb::ResultSet &set, TableFacts facts, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_set(set), m_facts(std::move(facts)), m_grid(new DataGrid(this)),
      m_buttons(new QWidget(this)), m_column(new QVBoxLayout(this))
{
    m_grid->setObjectName(QLatin1String(m_facts.gridName));
    m_grid->setResultSet(&m_set);
    m_column->addWidget(m_grid, 1);

    // buttonNames is read in the order Inserisci, Modifica, Elimina, Pulisci, Esci, so indexes 0
    // to 4 must follow that order.
    const auto &names = m_facts.buttonNames;
    insertButton = namedButton(m_buttons, names[0], QStringLiteral("Inserisci"));
    modifyButton = namedButton(m_buttons, names[1], QStringLiteral("Modifica"));
    removeButton = namedButton(m_buttons, names[2], QStringLiteral("Elimina"));
    clearButton = namedButton(m_buttons, names[3], QStringLiteral("Pulisci"));
    exitButton = namedButton(m_buttons, names[4], QStringLiteral("Esci"));
    exitButton->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // The panel's name comes from the grid's: a grid named "g" gives "g_pulsanti".
    m_buttons->setObjectName(QLatin1String(m_facts.gridName) + QStringLiteral("_pulsanti"));
    auto *bar = new QHBoxLayout(m_buttons);
    bar->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *b : {insertButton, modifyButton, removeButton, clearButton, exitButton})
        bar->addWidget(b);

    // Only four buttons and the grid are wired here; exitButton is left for the main window to
    // connect.
    connect(insertButton, &QPushButton::clicked, this, guardedSlot(this, &TablePage::insert));
    connect(modifyButton, &QPushButton::clicked, this, guardedSlot(this, &TablePage::modify));
    connect(removeButton, &QPushButton::clicked, this, guardedSlot(this, &TablePage::remove));
    connect(clearButton, &QPushButton::clicked, this, guardedSlot(this, &TablePage::clear));
    connect(m_grid, &DataGrid::rowClicked, this, guardedSlot(this, &TablePage::selectRow));
}

void TablePage::placeButtons(QBoxLayout &layout)
{
    layout.addWidget(m_buttons);
}

void TablePage::orderTabs(const QList<QWidget *> &fields, const QList<QWidget *> &rest)
{
    const QList<QWidget *> chain = QList<QWidget *>{m_grid} + fields
                                   + QList<QWidget *>{insertButton, modifyButton, removeButton, clearButton, exitButton}
                                   + rest;
    // Each neighbouring pair is linked: the grid, two fields, the five buttons and no rest make
    // eight widgets and seven setTabOrder calls.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

bool TablePage::open()
{
    try {
        m_dm.open(m_set, m_facts.statement);
    } catch (const std::exception &e) {
        // The grid is refreshed before the warning, so it matches the set after the failed open.
        m_grid->refresh();
        dialogs().warning(notConnectedWarning(QString::fromUtf8(e.what())));
        return false;
    }
    // This calls refresh, not just the grid's refresh, so a row held from an earlier showing is
    // checked again.
    refresh();
    return true;
}

void TablePage::insert()
{
    apply(Change::Insert);
}

void TablePage::modify()
{
    apply(Change::Modify);
}

void TablePage::remove()
{
    apply(Change::Remove);
}

void TablePage::clear()
{
    clearFields();
    release();
}

void TablePage::release()
{
    // Every page here releases the same slot "1", so this also drops a row that another page held.
    m_dm.sblocca(QStringLiteral("1"));
    m_rowId = -1;
}

void TablePage::selectRow()
{
    if (!standsOnRow())
        return;
    // The id is read before clear(), which forgets m_rowId but leaves the set on the clicked row.
    const qlonglong id = m_set.value(QStringLiteral("id")).toLongLong();
    // Releasing first means the previous row's lock is dropped even when the new row cannot be
    // held.
    clear();
    switch (hold(id)) {
    case Hold::Locked:
        dialogs().plain(lockRefusal);
        return;
    case Hold::Gone:
        // The row has vanished, so the set is read again to drop it from the grid.
        reread();
        dialogs().plain(goneRefusal);
        return;
    case Hold::Held:
        break;
    }
    // m_rowId is set only after a successful hold, so Modifica and Elimina never reach a row the
    // page failed to lock.
    m_rowId = id;
    fillFields(m_heldRow);
    // Another workstation changed the table since the grid read it.
    if (readDiffers())
        reread();
}

// Locks the row, then reads it as the lock found it: an id read earlier may
// name a row changed, removed, or (after the numbering restarted) another row.
TablePage::Hold TablePage::hold(qlonglong id)
{
    // A refused lock returns before anything is read, and m_heldRow keeps its old contents.
    if (!m_dm.blocca(m_facts.lockStatement, id))
        return Hold::Locked;
    // The id is appended to rowStatement: id 42 reads rowStatement + "42".
    m_dm.open(m_heldRow, m_facts.rowStatement + QString::number(id));
    if (m_heldRow.rowCount() > 0)
        return Hold::Held;
    // An empty read still owns the lock, so the lock is given back before Gone is reported.
    m_dm.sblocca(QStringLiteral("1"));
    return Hold::Gone;
}

bool TablePage::rowHeld() const
{
    // A non-negative m_rowId is not enough: the slot may have been released elsewhere since the
    // row was held.
    return m_rowId >= 0 && m_dm.holds(m_facts.lockStatement, m_rowId);
}

bool TablePage::readDiffers() const
{
    // Values are matched by column name against the set's current row, which selectRow left on the
    // clicked row; one differing value is enough.
    for (int c = 0; c < m_heldRow.columnCount(); ++c)
        if (m_heldRow.value(0, c) != m_set.value(m_heldRow.columnName(c)))
            return true;
    return false;
}

bool TablePage::standsOnRow() const
{
    // The eof test covers a set standing past its last row, where no id can be read.
    return m_set.isOpen() && m_set.rowCount() > 0 && !m_set.eof();
}

void TablePage::apply(Change change)
{
    // Insert needs no held row, so its refusal is the fixed missing-data text; the other two use
    // the page's own texts.
    const QString refusal = change == Change::Insert   ? QStringLiteral("Dati mancanti!")
                            : change == Change::Modify ? m_facts.modifyRefusal
                                                       : m_facts.removeRefusal;
    // A change or a deletion needs the row the fields were filled from, still held.
    if (!filled() || (change != Change::Insert && !rowHeld())) {
        dialogs().warning(refusal);
        return;
    }
    if ((change == Change::Insert && !checkInsert()) || (change == Change::Modify && !checkModify()))
        return;
    const QString question = change == Change::Insert   ? QStringLiteral("Confermi INSERIMENTO?")
                             : change == Change::Modify ? QStringLiteral("Confermi MODIFICA?")
                                                        : QStringLiteral("Confermi ELIMINAZIONE?");
    if (!dialogs().question(question))
        return;
    // The id is taken before release() resets m_rowId to -1. For Insert it may be -1, and then it
    // only decides whether to hold the row again.
    const qlonglong held = m_rowId;
    // Nothing is held while the statement runs; only the failure path below takes the row back.
    release();
    const QString id = QString::number(held);
    if (change == Change::Remove) {
        // No handler of its own: a failure goes to the general error report.
        m_dm.run(m_facts.deleteStatement + id);
    } else {
        try {
            m_dm.run(change == Change::Insert ? insertStatement() : updateStatement(id));
        } catch (const NotConnected &) {
            // A lost connection leaves apply unchanged, so it is not reported as a duplicate key.
            throw;   // the not-connected warning, not a key that was not there
        } catch (const std::exception &) {
            // The fields keep what was typed for the same row: held again.
            if (held >= 0 && hold(held) == Hold::Held)
                m_rowId = held;
            dialogs().information(change == Change::Insert
                                      ? QStringLiteral("Inserimento non effettuabile...probabile duplicazione chiave!")
                                      : QStringLiteral("Modifica non effettuabile...probabile duplicazione chiave!"));
            return;
        }
    }
    m_dm.reopen(m_set);
    // Locating runs before clear(), because typedKey reads the fields that clear() empties. Remove
    // has no typed row to find.
    if (change != Change::Remove)
        m_set.locate(m_facts.locateColumn, {typedKey()}, true);
    m_grid->refresh();
    clear();
    Q_EMIT changed();
}

void TablePage::reread()
{
    m_dm.reopen(m_set);
    showRow();
}

void TablePage::refresh()
{
    // A row whose lock was lost elsewhere is forgotten along with its fields, so a stale id cannot
    // reach Modifica or Elimina.
    if (m_rowId >= 0 && !rowHeld()) {
        clearFields();
        m_rowId = -1;
    }
    showRow();
}

void TablePage::showRow()
{
    // Locating by id brings the set back to the page's row after others moved it. With no row
    // held, the set stays where it is.
    if (m_set.isOpen() && m_rowId >= 0)
        m_set.locate(QStringLiteral("id"), {m_rowId}, false);
    m_grid->refresh();
}

void TablePage::showEvent(QShowEvent *event)
{
    // The set may have been read again, or searched, while the page was
    // away (the directory is read at each showing of the main window).
    guarded([this] { refresh(); });
    QWidget::showEvent(event);
}

} // namespace velmora
