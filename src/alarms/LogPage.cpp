/*
 * Builds a titled group with a data grid over the page's own result set and the "Aggiorna" and
 * "Esci" buttons, and reads the log through the data module with the statement a subclass
 * supplies. open reads before the page is shown and turns a failure into a warning and false;
 * refresh reads again only while the page is visible and drops failures; read refreshes the grid
 * whether the query succeeds or throws. The grid holds a pointer to m_log, so the destructor
 * detaches it first.
 */
#include "alarms/LogPage.h"

#include "db/Fdm.h"
#include "db/Texts.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "widgets/DataGrid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace velmora {

LogPage::LogPage(Tdm &dm, const QString &title, const Names &names, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    m_group = new QGroupBox(title, this);
    m_group->setObjectName(QLatin1String(names.group));
    m_grid = new DataGrid(m_group);
    m_grid->setObjectName(QLatin1String(names.grid));
    m_grid->setAccessibleName(title);
    m_grid->setResultSet(&m_log);
    m_grid->resultModel().setRowBackground(QColor(0xE1, 0xF0, 0xFF), ResultSetModel::Rows::Alternate);
    m_refresh = new QPushButton(QStringLiteral("Aggiorna"), m_group);
    m_refresh->setObjectName(QLatin1String(names.refresh));
    m_refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_exit = new QPushButton(QStringLiteral("Esci"), m_group);
    m_exit->setObjectName(QLatin1String(names.exit));
    m_exit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_exit);
    m_layout = new QVBoxLayout(m_group);
    m_layout->addWidget(m_grid, 1);
    m_layout->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_group);

    // The button calls read itself, not refresh, so a click reads even while hidden and its
    // failures reach guardedSlot instead of being dropped.
    connect(m_refresh, &QPushButton::clicked, this, guardedSlot(this, &LogPage::read));
}

LogPage::~LogPage()
{
    m_grid->setResultSet(nullptr);
}

bool LogPage::open()
{
    try {
        read();
    } catch (const std::exception &e) {
        // The exception's own text goes into the not-connected warning.
        dialogs().warning(notConnectedWarning(QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

void LogPage::refresh()
{
    if (!isVisible())
        return;
    // Not connected: the grid keeps what it showed, until "Aggiorna".
    try {
        read();
    } catch (const std::exception &) {
    }
}

void LogPage::read()
{
    try {
        m_dm.open(m_log, statement());
    } catch (...) {
        m_grid->refresh();   // the grid lets go of rows that are gone
        throw;
    }
    m_grid->refresh();
}

} // namespace velmora
