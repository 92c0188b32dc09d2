#include "app/Fmenu.h"

#include "alarms/MailLogPage.h"
#include "alarms/MailQueue.h"
#include "widgets/PopupNotice.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace velmora {

// The queue needs the data module and the notice: it comes with setDataModule().
void Tfrm_menu::buildMailRoom()
{
    m_mails = new MailQueue(*m_dm, *HTMLPopup1, this);
    p_invii = addPage("p_invii", QStringLiteral("Registro invii email"));
    m_mailLog = new MailLogPage(*m_dm, p_invii);
    auto *layout = new QVBoxLayout(p_invii);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mailLog);
    closesWindow(m_mailLog->bbt_esci_invii);
    // The log on screen follows what the queue does.
    connect(m_mails, &MailQueue::changed, m_mailLog, &MailLogPage::refresh);
    onEntry("Registroinviiemail1", &Tfrm_menu::openMailLog);
    selectPage(p_scadenze);
}

void Tfrm_menu::openMailLog()
{
    if (m_mailLog->open())
        showPage(p_invii);
}

} // namespace velmora
