/*
 * Builds the deadlines page: a calendar panel, a day list, an editor and a search panel, plus a
 * general grid that shows the data module's t_sca set directly. The grid, the day list and the
 * calendar all read sets held by the data module. So whatever reopens t_sca (open, load,
 * rereadLists, the search panel) is followed by a refresh of the grid. open() offers to mark past
 * unread deadlines as read, then calls load(), which reopens the holidays and the general list and
 * moves the list to the nearest unread deadline. The countShown and nearestShown signals carry the
 * total and nearest-deadline texts to the page's owner.
 */
#include "deadlines/DeadlinePage.h"

#include "db/Fdm.h"
#include "db/Statements.h"
#include "db/Texts.h"
#include "deadlines/CalendarPanel.h"
#include "deadlines/DayList.h"
#include "deadlines/DeadlineEditor.h"
#include "deadlines/SearchPanel.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "widgets/DataGrid.h"
#include "widgets/MailMark.h"
#include "widgets/MaskedDateEdit.h"
#include "widgets/MonthCalendar.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

// The day list is built before the calendar because the calendar takes it by reference. The editor
// takes the page itself, and all four panels share the one data module.
DeadlinePage::DeadlinePage(Tdm &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    days = new DayList(dm, this);
    calendar = new CalendarPanel(dm, *days, this);
    editor = new DeadlineEditor(dm, *this, this);
    search = new SearchPanel(dm, this);

    GroupBox9 = new QGroupBox(QStringLiteral("ELENCO SCADENZE GENERALE"), this);
    GroupBox9->setObjectName(QStringLiteral("GroupBox9"));
    dbg_scad = new DataGrid(GroupBox9);
    dbg_scad->setObjectName(QStringLiteral("dbg_scad"));
    dbg_scad->setAccessibleName(GroupBox9->title());
    // The grid shows the module's own t_sca set, so any reopen of that set must be followed by
    // dbg_scad->refresh().
    dbg_scad->setResultSet(&dm.t_sca);
    dbg_scad->resultModel().setRowBackground(QColor(0xE1, 0xF0, 0xFF), ResultSetModel::Rows::Alternate);
    // The column index is looked up on each call. A statement without a "mail" column gives -1,
    // and then no mark is shown. With the column, a row gets the mail mark only when its value is
    // not empty.
    dbg_scad->resultModel().setRowMark([this](int row) {
        const int mail = m_dm.t_sca.columnIndex(QStringLiteral("mail"));
        return mail >= 0 && !m_dm.t_sca.value(row, mail).toString().isEmpty() ? mailMark() : QPixmap();
    });
    // Who was shown a deadline of everyone, read as the pointer rests on it.
    dbg_scad->resultModel().setRowTip([this](int row) {
        // Only rows whose pc is exactly "tutti" get a tip; every other row returns an empty text.
        const fb::ResultSet &list = m_dm.t_sca;
        const int pc = list.columnIndex(QStringLiteral("pc"));
        if (pc < 0 || list.value(row, pc).toString() != QLatin1String("tutti"))
            return QString();
        return m_dm.alarmLog.warned(list.value(row, list.columnIndex(QStringLiteral("id"))).toLongLong());
    });
    (new QVBoxLayout(GroupBox9))->addWidget(dbg_scad);

    sbt_menu = new QToolButton(this);
    sbt_menu->setObjectName(QStringLiteral("sbt_menu"));
    sbt_menu->setText(QStringLiteral("Funzioni aggiuntive"));
    sbt_menu->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *hint = new QLabel(QStringLiteral("...attivabili anche cliccando con il tasto destro del mouse sull'icona in basso a destra vicino all'orologio..."), this);
    hint->setObjectName(QStringLiteral("lbl_funzioni"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #800000;"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // With scaled contents, any pixmap set later is stretched to the fixed 148 by 145 box.
    Image1->setFixedSize(148, 145);
    Image1->setScaledContents(true);

    auto *menuColumn = new QVBoxLayout;
    menuColumn->addWidget(sbt_menu);
    menuColumn->addWidget(hint);
    menuColumn->addStretch();
    auto *foot = new QHBoxLayout;
    foot->addWidget(Image1);
    foot->addLayout(menuColumn, 1);

    // Close together, so that the page fits a laptop's screen.
    auto *left = new QVBoxLayout;
    left->setSpacing(3);
    left->addWidget(calendar);
    left->addWidget(editor);
    left->addLayout(foot);
    left->addStretch();
    auto *right = new QVBoxLayout;
    // Spare height is shared 2 to 3 between the day list and the general grid, while the search
    // panel keeps its own height. For example, 500 spare pixels give the day list about 200 and
    // the grid about 300.
    right->addWidget(days, 2);
    right->addWidget(search);
    right->addWidget(GroupBox9, 3);
    auto *columns = new QHBoxLayout(this);
    // The left column keeps its natural width and the right column takes all the extra width.
    columns->addLayout(left, 0);
    columns->addLayout(right, 1);
    // The tab key reads the left column down, then the right one.
    setTabOrder(editor->BitBtn9, sbt_menu);
    setTabOrder(sbt_menu, days->SMDBGrid1);

    connect(dbg_scad, &DataGrid::rowClicked, this, guardedSlot(editor, &DeadlineEditor::selectRow));
    // A grid showing 12 rows emits "Tot. Scadenze: 12".
    connect(dbg_scad, &DataGrid::rowCountShown, this, [this](int count) {
        Q_EMIT countShown(QStringLiteral("Tot. Scadenze: ") + QString::number(count));
    });
    connect(days, &DayList::rowClicked, this, guardedSlot(this, &DeadlinePage::dayRowClicked));
    // The search panel reopens t_sca itself and only signals, so this refresh is what brings its
    // rows into the grid.
    connect(search, &SearchPanel::listChanged, dbg_scad, &DataGrid::refresh);
    // Picking a day writes its date, formatted by sql::dateText, into the editor's date field.
    connect(calendar, &CalendarPanel::dayPicked, this, [this](const QDate &day) {
        editor->mke_data_scad->setText(sql::dateText(day));
    });
}

void DeadlinePage::presetFields()
{
    editor->presetTime();
    // The calendar opens on the current year of the program's clock.
    calendar->showYear(velmora::now().date().year());
}

void DeadlinePage::loadChoices()
{
    // Not connected: the data module's not-connected warning, for the
    // error report of the showing; the lists stay as they were.
    // The directory's own statement, or the usual one before any page set it.
    m_dm.open(m_dm.t_pc, m_dm.t_pc.sql().isEmpty() ? sql::users() : m_dm.t_pc.sql());
    // The editor's user choices are the "utente" column of the directory set.
    const QStringList users = m_dm.t_pc.texts(QStringLiteral("utente"));
    // The settings set is opened only to read ind_mail and is closed again. When it has no rows,
    // the editor gets a null QVariant for the addresses.
    m_dm.open(m_dm.t_par, sql::settings());
    const QVariant addresses = m_dm.t_par.rowCount() > 0 ? m_dm.t_par.value(QStringLiteral("ind_mail")) : QVariant();
    m_dm.t_par.close();
    editor->fillLists(users, addresses);
}

bool DeadlinePage::open()
{
    // One moment is used both to find the past unread rows and to mark them, so the rows the
    // question counts are the rows that get marked.
    const QDateTime now = velmora::now();
    try {
        m_dm.open(m_dm.t_sca, sql::pastUnseen(m_dm, now));
    } catch (const std::exception &e) {
        // On failure the grid is refreshed against whatever t_sca now holds, and the page reports
        // that it could not open.
        dbg_scad->refresh();
        dialogs().warning(notConnectedWarning(QString::fromUtf8(e.what())));
        return false;
    }
    // The question is asked only when past unread rows exist. Declining still loads the page and
    // returns true, so the same question comes back at the next opening.
    if (m_dm.t_sca.rowCount() > 0
        && dialogs().question(QStringLiteral("Risultano esistere scadenze precedenti alla data odierna. Impostarle come già lette?\n"
                                             "P.S. se non vengono impostate come già lette questo messaggio si presenterà ad ogni ingresso al programma."))) {
        m_dm.sblocca(QStringLiteral("1"));
        try {
            m_dm.run(sql::markPastSeen(m_dm, now));
        } catch (const std::exception &) {
            dbg_scad->refresh();
            dialogs().error(QStringLiteral("Modifica non effettuabile...errore procedurale!"));
            return false;
        }
        // t_sca_timer is reopened only when rows were marked.
        m_dm.reopen(m_dm.t_sca_timer);
    }
    load();
    return true;
}

void DeadlinePage::load()
{
    // The holidays are opened before the general list, and the calendar is repainted last, after
    // both sets are open.
    m_dm.open(m_dm.t_fes, sql::holidays());
    m_dm.open(m_dm.t_sca, sql::generalList(m_dm));
    days->showToday(velmora::now().date());
    // showNearest moves the set's current row before the grid is refreshed.
    showNearest();
    dbg_scad->refresh();
    calendar->calendario->update();
}

void DeadlinePage::showNearest()
{
    fb::ResultSet &list = m_dm.t_sca;
    // The search starts at a row dated today. If there is none, it starts at the first row.
    if (!list.locate(QStringLiteral("data"), {velmora::now().date()}, false))
        list.first();
    // Rows whose letto is "S" are skipped. The first unread row gives the text, built from its
    // description, date and time.
    for (; !list.eof(); list.next()) {
        if (list.value(QStringLiteral("letto")).toString() == QLatin1String("S"))
            continue;
        Q_EMIT nearestShown(QStringLiteral("Scadenza più vicina: \"") + list.value(QStringLiteral("scadenza")).toString()
                            + QStringLiteral("\" - ") + sql::dateText(list.value(QStringLiteral("data")).toDate())
                            + QStringLiteral("  ") + list.value(QStringLiteral("ora")).toString());
        return;   // the list stays on it
    }
    // If only read rows remain, the set goes back to its first row and no text is emitted.
    list.first();
}

void DeadlinePage::focusCalendar()
{
    calendar->calendario->setFocus();
}

// Redraws the grid, the day list and the calendar without reopening any set. rereadLists below is
// the one that reads the database again.
void DeadlinePage::refreshLists()
{
    dbg_scad->refresh();
    days->refresh();
    calendar->calendario->update();
}

void DeadlinePage::rereadLists()
{
    // t_sca is reopened with the general statement, which drops any filter the search panel had
    // applied.
    m_dm.open(m_dm.t_sca, sql::generalList(m_dm));
    dbg_scad->refresh();
    days->reread();
    m_dm.reopen(m_dm.t_sca_timer);
}

void DeadlinePage::showGeneralRow()
{
    dbg_scad->showCurrentRow();
}

void DeadlinePage::repaintCalendar()
{
    calendar->calendario->update();
}

// A click in the day list is followed into the general list by the row's id.
void DeadlinePage::dayRowClicked()
{
    const fb::ResultSet &day = m_dm.t_sca_gg;
    // Nothing happens when the day list is empty or has no current row.
    if (day.rowCount() == 0 || day.eof())
        return;
    // If the id is not found in the general list, the grid and the editor are left as they were.
    if (!m_dm.t_sca.locate(QStringLiteral("id"), {day.value(QStringLiteral("id"))}, false))
        return;
    dbg_scad->showCurrentRow();
    editor->selectRow();
}

} // namespace velmora
