#include "app/Fmenu.h"

#include "alarms/AlarmLogPage.h"
#include "alarms/MailLogPage.h"
#include "alarms/MailQueue.h"
#include "widgets/PopupNotice.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmora {

template <typename Page> Page *Tfrm_menu::logIn(QWidget *tab)
{
    auto *page = new Page(*m_dm, tab);
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    closesWindow(page->exitButton());
    return page;
}

// The queue needs the data module and the notice: it comes with setDataModule().
void Tfrm_menu::buildMailRoom()
{
    m_mails = new MailQueue(*m_dm, *HTMLPopup1, this);
    p_invii = addPage("p_invii", QStringLiteral("Registro invii email"));
    m_mailLog = logIn<MailLogPage>(p_invii);
    // The log on screen follows what the queue does.
    connect(m_mails, &MailQueue::changed, m_mailLog, &MailLogPage::refresh);
    onEntry("Registroinviiemail1", &Tfrm_menu::openMailLog);
    p_avvisi = addPage("p_avvisi", QStringLiteral("Registro avvisi"));
    m_alarmLog = logIn<AlarmLogPage>(p_avvisi);
    onEntry("Registroavvisi1", &Tfrm_menu::openAlarmLog);
    selectPage(p_scadenze);
}

void Tfrm_menu::openMailLog()
{
    openLog(*m_mailLog, p_invii);
}

void Tfrm_menu::openAlarmLog()
{
    openLog(*m_alarmLog, p_avvisi);
}

void Tfrm_menu::openLog(LogPage &log, QWidget *tab)
{
    if (log.open())
        showPage(tab);
}

} // namespace velmora
