#include "app/Fmenu.h"

#include "alarms/Scan.h"
#include "app/DailyCopyTimer.h"
#include "app/Pictures.h"
#include "db/ConnectionString.h"
#include "db/DatabaseFailure.h"
#include "db/Fdm.h"
#include "db/Setup.h"
#include "db/Statements.h"
#include "db/Upgrade.h"
#include "deadlines/DeadlinePage.h"
#include "fb/Error.h"
#include "platform/Autostart.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/QuitRequest.h"
#include "widgets/PopupNotice.h"

#include <QCoreApplication>
#include <QTabWidget>

namespace velmora {

namespace {

constexpr int lastRetry = 20;
// Once the quick attempts stop, one attempt a minute.
constexpr int givenUpMs = 60000;
const QString connectedTip = QStringLiteral("Velmora - Gestione scadenze");
const QString notConnectedTip = QStringLiteral("Velmora - Database non connesso");
const QString noAddressTip =
    QStringLiteral("Velmora - Questo computer non ha ancora un indirizzo di rete: nuovo tentativo in corso...");
const QString busyTip = QStringLiteral("Velmora - Database occupato: nuovo tentativo in corso...");
const QString databaseBusy =
    QStringLiteral("Il database è momentaneamente occupato da un'altra operazione, per esempio un ripristino in "
                   "corso sulla postazione server. Il programma riprova da solo a collegarsi e torna operativo "
                   "appena il database è di nuovo libero.");
const QString retryingEveryMinute =
    QStringLiteral("Il programma riprova da solo a collegarsi ogni minuto e avvisa quando il collegamento riesce.");
const QString retryingByItself =
    QStringLiteral("Il programma riprova da solo a collegarsi e avvisa quando il collegamento riesce.");

} // namespace

void Tfrm_menu::connectTick()
{
    // A slow host-name lookup may hold the data module back past the first
    // tick: the next one connects. Once the program is told to end, no new
    // attempt holds it up.
    if (!m_dm || quitRequested())
        return;
    Tdm &dm = *m_dm;
    // The key first, read anew at every attempt: a laptop may get its
    // address after the program started. Under an empty key the workstation
    // would be nobody: its own deadlines never ring, and its seen marks go
    // to every workstation in the same state.
    const QString key = dm.keyLookup ? dm.keyLookup() : dm.pc;
    if (key.isEmpty()) {
        waitForAddress();
        return;
    }
    const bool newKey = !m_connectedKey.isEmpty() && key != m_connectedKey;
    dm.pc = key;
    dm.databaseName = setup::readConnection();
    try {
        dm.connect();
        upgradeOnConnect(dm);
        // What the alarm log could not write while the database was away.
        dm.alarmLog.flush();
        attachMenu();
        const QDateTime checked = m_scan->startupCheck();
        dm.open(dm.t_sca_timer, sql::generalList(dm));
        dm.open(dm.t_sms, sql::messagesHere(dm));
        m_workstationUser = setup::workstationUser(dm);
        startTimers(checked);
        timer_connetti.stop();
        warnIfServerOpen();
        m_reconnecting = false;
        m_toldBusy = false;
        if (m_gaveUp || m_lostShown)
            lostEnded();
        m_connectedKey = key;
        // Connected all the same when the page cannot be filled: the error report tells.
        guarded([this, newKey] {
            // The lists read under the old key, shown or not, show the new one's deadlines.
            if (newKey)
                m_deadlines->load();
            fillShowingPage();
        });
        // A value already there, even one switched off, stays as it is.
        if (!autostart::value())
            autostart::write(QCoreApplication::applicationFilePath());
    } catch (const std::exception &e) {
        // Permissions or a full disk do not mend by themselves: said at
        // once. Anything else is tried again quietly for a while.
        const auto *fbError = dynamic_cast<const fb::Error *>(&e);
        const bool refused = fbError && fbError->systemFailure() && !dm.connected();
        if (m_gaveUp)
            stayUnconnected();   // the attempt of the minute may have got part of the way
        else if (fbError && fbError->heldElsewhere() && !dm.connected())
            waitForDatabase();
        else if (fbError && fbError->loginRefused() && !dm.connected())
            loginRefused();
        else if (refused)
            giveUp(databaseOpenFailure(ConnectionString::parse(dm.databaseName).path, *fbError));
        else if (!m_reconnecting && m_retries == lastRetry)
            giveUp(databaseUnreachable(dm.databaseName, e));
        else if (!m_reconnecting)
            ++m_retries;
        else
            stillLost(e);
    }
    // Not guarded: a failure here goes to the error report.
    if (dm.connected())
        upgradeAfterConnect(dm);
}

// The scan takes over from the minute after the start-up check's: a minute
// that begins in between is scanned, none twice.
void Tfrm_menu::startTimers(const QDateTime &checked)
{
    Timer_scad.start(checked);
    timer_sms.start();
    timer_watch.start();
}

// A window already on screen (no notification area) shows its lists as soon
// as there is something to read.
void Tfrm_menu::fillShowingPage()
{
    if (!isVisible())
        return;
    m_deadlines->loadChoices();
    if (pgc_menu->currentWidget() == p_scadenze)
        m_deadlines->load();
}

// Silent: a lost connection is taken up by connectionLost(). A new address
// (another network) is a new key: the connection is made anew under it.
// An address gone for a while leaves the key as it was.
void Tfrm_menu::watchTick()
{
    try {
        const QString key = m_dm->keyLookup ? m_dm->keyLookup() : QString();
        if (!key.isEmpty() && key != m_dm->pc) {
            m_dm->disconnect();
            connectionLost();
            return;
        }
        m_dm->ping();
    } catch (const std::exception &) {
    }
}

void Tfrm_menu::connectionLost()
{
    Timer_scad.stop();
    timer_sms.stop();
    timer_watch.stop();
    setTrayTip(QStringLiteral("Velmora - Database non connesso: riconnessione in corso..."));
    m_reconnecting = true;
    m_lostAt = now().toUTC();
    timer_connetti.start(reconnectMs);
}

// Said as a first start says it when it stops its quick attempts, with the
// icon marked, once the loss has lasted; the box again at most once an hour,
// however often the server comes and goes.
void Tfrm_menu::stillLost(const std::exception &e)
{
    const QDateTime moment = now().toUTC();
    // A clock set back during the loss counts from there.
    if (moment < m_lostAt)
        m_lostAt = moment;
    if (m_lostAt.secsTo(moment) < lostNoticeSeconds)
        return;
    if (!m_lostShown) {
        m_lostShown = true;
        icona->setIcon(pictures::trayIconLost());
    }
    if (m_toldLostAt.isValid() && m_toldLostAt <= moment && m_toldLostAt.secsTo(moment) < lostRepeatSeconds)
        return;
    m_toldLostAt = moment;
    dialogs().error(databaseUnreachable(m_dm->databaseName, e) + QLatin1Char('\n') + retryingByItself);
}

// The minutes missed meanwhile were listed by the start-up check of the
// attempt that got through.
void Tfrm_menu::lostEnded()
{
    m_gaveUp = false;
    m_lostShown = false;
    icona->setIcon(pictures::trayIcon());
    HTMLPopup1->showText(PopupNotice::withClose(QStringLiteral("Collegamento al database riuscito: "
                                                               "il programma è di nuovo operativo.")));
}

// The workstation stays without a connection and says so: the menu for
// what can be done without it, the tooltip, and one box with the cause. It
// goes on trying once a minute, and tells when it gets through.
void Tfrm_menu::giveUp(const QString &cause)
{
    m_gaveUp = true;
    stayUnconnected();
    icona->setIcon(pictures::trayIconLost());
    timer_connetti.start(givenUpMs);
    dialogs().error(cause + QLatin1Char('\n') + retryingEveryMinute);
}

// The database is held for a while by another engine, most often for a
// restore on the server workstation: said once, and tried again without end
// at the pace of the attempts, since the wait ends by itself.
void Tfrm_menu::waitForDatabase()
{
    stayUnconnected();
    setTrayTip(busyTip);
    if (m_toldBusy)
        return;
    m_toldBusy = true;
    HTMLPopup1->showText(PopupNotice::withClose(databaseBusy));
}

// No address yet: the menu for what can be done without a connection, the
// tooltip that says why, and an attempt every few seconds.
void Tfrm_menu::waitForAddress()
{
    stayUnconnected();
    icona->setToolTip(noAddressTip);
    if (timer_connetti.interval() < reconnectMs)
        timer_connetti.start(reconnectMs);
}

void Tfrm_menu::attachMenu()
{
    icona->setContextMenu(pop_menu);
    setTrayTip(connectedTip);
    m_menuAttached = true;
}

void Tfrm_menu::setTrayTip(const QString &state)
{
    m_trayState = state;
    showTrayTip();
}

void Tfrm_menu::showTrayTip()
{
    const QString copies = m_dailyCopy ? m_dailyCopy->trayLine() : QString();
    icona->setToolTip(copies.isEmpty() ? m_trayState : m_trayState + QLatin1Char('\n') + copies);
}

void Tfrm_menu::stayUnconnected()
{
    attachMenu();
    setTrayTip(notConnectedTip);
}

} // namespace velmora
