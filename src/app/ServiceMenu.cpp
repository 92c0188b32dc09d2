#include "app/Fmenu.h"

#include "app/DailyCopyTimer.h"
#include "db/DailyCopy.h"
#include "db/Fdm.h"
#include "db/Maintenance.h"
#include "db/Setup.h"
#include "db/WorkFile.h"
#include "deadlines/DeadlinePage.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "platform/QuitRequest.h"
#include "platform/SharedFolder.h"
#include "widgets/ProgressWindow.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <optional>

namespace velmora {

// The window with the service's lines while it works; the runner gives
// false when the program was asked to quit meanwhile. The tray's menu is
// drawn by the desktop, out of reach of the window's modality: while a
// service runs, its entries cannot start another one, nor close the program
// by the menu (the session's end still ends it).
maintenance::Runner Tfrm_menu::serviceRunner(const QString &title)
{
    return [this, title](const maintenance::Job &job) {
        QAction *services = menuEntry("v_servizi");
        QAction *closing = menuEntry("Chiudiappluicazione1");
        services->setEnabled(false);
        closing->setEnabled(false);
        const auto enabled = qScopeGuard([services, closing] {
            services->setEnabled(true);
            closing->setEnabled(true);
        });
        ProgressWindow window(title, this);
        return window.run(job);
    };
}

bool Tfrm_menu::servicesHere()
{
    const QString server = setup::serverElsewhere(*m_dm);
    if (server.isEmpty())
        return true;
    dialogs().warning(setup::servicesElsewhere(server));
    return false;
}

// Said before anything is asked: most often the daily copy, for a few minutes.
bool Tfrm_menu::servicesFree()
{
    const QString busy = maintenance::ServiceTurn::refusal();
    if (busy.isEmpty())
        return true;
    dialogs().warning(busy);
    return false;
}

// The copy is named after today; a second copy of the same day replaces it,
// only once it is whole. The daily copies have names of their own.
void Tfrm_menu::copia()
{
    Dialogs &d = dialogs();
    if (!servicesHere() || !servicesFree() || !d.question(QStringLiteral("Avviare la copia del database?")))
        return;
    const QString name = maintenance::copyName(now().date());
    maintenance::Outcome copied;
    try {
        const maintenance::ServiceTurn turn(QStringLiteral("una copia del database"));
        makeSharedFolder(setup::backupFolder());
        copied = maintenance::copy(*m_dm, setup::databaseFile(), QDir(setup::backupFolder()).filePath(name),
                                   serviceRunner(QStringLiteral("Copia del database")));
        if (!copied) {
            if (!quitRequested())
                d.information(QStringLiteral("Copia annullata: le copie già fatte sono rimaste come erano."));
            return;
        }
    } catch (const Error &e) {
        d.error(QStringLiteral("Copia non effettuata!\n") + e.text());
        return;
    }
    d.information(QStringLiteral("Copia effettuata!"));
    if (!copied.notice.isEmpty())
        d.warning(copied.notice);
    // A name that an earlier version gave its daily copies: this copy is no
    // daily copy, and never goes as one.
    dailyCopy::forget(setup::backupFolder(), name);
}

// The program ends after a restore; a restore that fails leaves the
// database as it was and the program working on it.
void Tfrm_menu::ripristino()
{
    Dialogs &d = dialogs();
    if (!servicesHere() || !servicesFree() || !d.question(QStringLiteral("Avviare il ripristino del database?"))
        || !d.question(QStringLiteral("Confermare ripristino?")))
        return;
    const QString file = d.openFile(QStringLiteral("Ripristino"), od_copia.folder, od_copia.filter);
    if (file.isEmpty())
        return;
    std::optional<maintenance::ServiceTurn> turn;
    try {
        turn.emplace(QStringLiteral("un ripristino del database"));
    } catch (const Error &e) {
        d.error(QStringLiteral("Ripristino non effettuato!\n") + e.text());
        return;
    }
    hide();
    // Nothing may attach to the database meanwhile: neither the lists'
    // timers nor an attempt to connect again.
    for (QTimer *timer : std::initializer_list<QTimer *>{&timer_sms, &timer_connetti, &timer_watch})
        timer->stop();
    Timer_scad.stop();
    // However the restore fails, the workstation goes back to work on the
    // database it had; not when the program is ending.
    auto goOn = qScopeGuard([this] { resumeAfterRestore(); });
    maintenance::Outcome restored;
    try {
        // A connection lost meanwhile fails here: nothing is restored.
        m_dm->disconnect();
        restored = maintenance::restore(*m_dm, file, setup::databaseFile(),
                                        serviceRunner(QStringLiteral("Ripristino del database")));
    } catch (const Error &e) {
        d.error(QStringLiteral("Ripristino non effettuato!\n") + e.text());
        return;
    }
    if (!restored) {
        if (quitRequested())
            goOn.dismiss();
        else
            d.information(QStringLiteral("Ripristino annullato: il database è rimasto com'era."));
        return;
    }
    goOn.dismiss();
    d.information(QStringLiteral("Ripristino effettuato... Riavviare il programma!"));
    if (!restored.notice.isEmpty())
        d.warning(restored.notice);
    closeForGood();
}

// Back to work as after a lost connection, with the same steps as a start:
// the start-up check among them, so that a deadline due meanwhile has its
// alarm and its mail. A workstation that cannot connect keeps trying.
void Tfrm_menu::resumeAfterRestore()
{
    connectionLost();
    connectTick();
    showIfNoTray();
}

// The daily copy follows the minutes of the scan: it needs the database too.
void Tfrm_menu::buildDailyCopy()
{
    lbl_copia_giornaliera = statusNotice(QStringLiteral("lbl_copia_giornaliera"));
    m_dailyCopy = new DailyCopyTimer(*m_dm, *lbl_copia_giornaliera, *HTMLPopup1, this);
    connect(&Timer_scad, &MinuteTimer::minute, m_dailyCopy,
            [this](const QDateTime &minute) { guarded([&] { m_dailyCopy->minute(minute); }); });
    connect(m_dailyCopy, &DailyCopyTimer::stateChanged, this, &Tfrm_menu::showTrayTip);
}

// Work files that a copy or a restore left when the program was ended in
// the middle (a crash, a power cut): they hold nothing of use.
void Tfrm_menu::removeServiceLeftovers()
{
    WorkFile::removeLeftovers(QFileInfo(setup::databaseFile()).absolutePath());
    WorkFile::removeLeftovers(setup::backupFolder());
}

void Tfrm_menu::eliminaScadenzeData()
{
    Dialogs &d = dialogs();
    if (!servicesHere() || !d.question(QStringLiteral("Confermare operazione?")))
        return;
    std::optional<QDate> limit;
    if (d.question(QStringLiteral("Cliccare su \"SI\" per indicare la data limite di svuotamento\n"
                                  "Cliccare su \"NO\" per svuotare tutte le scadenze"))) {
        const std::optional<QString> typed =
            d.input(QStringLiteral("Indicare data"),
                    QStringLiteral("Svuotare le scadenze precedenti a data:\n"
                                   "(N.B. la data deve essere nel formato \"gg/mm/aaaa\")"),
                    QString());
        if (!typed || typed->isEmpty())
            return;
        limit = maintenance::typedDate(*typed);
        if (!limit) {
            d.warning(QStringLiteral("Data non corretta... Ripetere operazione!"));
            return;
        }
    }
    if (!d.question(QStringLiteral("Continuando tutte le scadenze indicate verranno SVUOTATE?\n"
                                   "Confermare operazione?")))
        return;
    maintenance::purgeBefore(*m_dm, limit);
    m_deadlines->refreshLists();
}

void Tfrm_menu::eliminaScadenzeParola()
{
    Dialogs &d = dialogs();
    if (!servicesHere() || !d.question(QStringLiteral("Confermare operazione?")))
        return;
    const QString word = d.input(QStringLiteral("Indicare Parola"),
                                 QStringLiteral("Eliminare le scadenze che contengono la parola:"), QString())
                             .value_or(QString());
    if (word.isEmpty()) {
        d.information(QStringLiteral("Indicare la parola della scadenza da eliminare!"));
        return;
    }
    if (!d.question(QStringLiteral("Continuando tutte le scadenze che contengono la parola \"") + word
                    + QStringLiteral("\" verranno ELIMINATE?\nConfermare operazione?")))
        return;
    maintenance::purgeWord(*m_dm, word);
    m_deadlines->refreshLists();
}

} // namespace velmora
