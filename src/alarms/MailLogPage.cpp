#include "alarms/MailLogPage.h"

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

namespace {

// The newest attempt first; the titles as the office reads them.
const QString logStatement = QStringLiteral(
    "select scadenza, data, ora, mail AS \"INDIRIZZO\", tentata AS \"ULTIMO TENTATIVO\", stato, "
    "risposta AS \"RISPOSTA DEL SERVER\" from invii_mail ORDER BY tentata DESC, id DESC");

} // namespace

MailLogPage::MailLogPage(Tdm &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    GroupBox_invii = new QGroupBox(QStringLiteral("REGISTRO INVII EMAIL"), this);
    GroupBox_invii->setObjectName(QStringLiteral("GroupBox_invii"));
    dbg_invii = new DataGrid(GroupBox_invii);
    dbg_invii->setObjectName(QStringLiteral("dbg_invii"));
    dbg_invii->setAccessibleName(GroupBox_invii->title());
    dbg_invii->setResultSet(&m_log);
    dbg_invii->resultModel().setRowBackground(QColor(0xE1, 0xF0, 0xFF), ResultSetModel::Rows::Alternate);
    bbt_aggiorna = new QPushButton(QStringLiteral("Aggiorna"), GroupBox_invii);
    bbt_aggiorna->setObjectName(QStringLiteral("bbt_aggiorna"));
    bbt_aggiorna->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    bbt_esci_invii = new QPushButton(QStringLiteral("Esci"), GroupBox_invii);
    bbt_esci_invii->setObjectName(QStringLiteral("bbt_esci_invii"));
    bbt_esci_invii->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbt_aggiorna);
    buttons->addWidget(bbt_esci_invii);
    auto *group = new QVBoxLayout(GroupBox_invii);
    group->addWidget(dbg_invii, 1);
    group->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox_invii);

    connect(bbt_aggiorna, &QPushButton::clicked, this, guardedSlot(this, &MailLogPage::read));
}

MailLogPage::~MailLogPage()
{
    dbg_invii->setResultSet(nullptr);
}

bool MailLogPage::open()
{
    try {
        read();
    } catch (const std::exception &e) {
        dialogs().warning(notConnectedWarning(QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

void MailLogPage::refresh()
{
    if (!isVisible())
        return;
    // Not connected: the grid keeps what it showed, until "Aggiorna".
    try {
        read();
    } catch (const std::exception &) {
    }
}

void MailLogPage::read()
{
    try {
        m_dm.open(m_log, logStatement);
    } catch (...) {
        dbg_invii->refresh();   // the grid lets go of rows that are gone
        throw;
    }
    dbg_invii->refresh();
}

} // namespace velmora
