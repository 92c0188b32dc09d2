// The minute's tick when nothing changed, at 1,000 and at 100,000 deadlines
// of this workstation (goal: at most 5 ms at 100,000, and the two within 2
// times of each other), the read of the change counter alone, and the tick
// of a minute after a change, which reads the lists again; the alarm
// latency over 60 simulated minutes, from the start of the minute to the
// window on screen, with a silent sound (goal: at most 1 s, no minute skipped);
// the same with the program's own sound seam and alarm sound, which on a
// machine without an audio device beeps and does not wait (goal: at most
// 1 s); a minute of 50 due deadlines, every one announced and mailed to an
// SMTP server on loopback (goal: the windows within 1 s of the minute); the
// server's CPU time for 20 workstations ticking one minute, against
// rereading the whole list each minute; and the time from a server restart
// to the first successful scan.
#include "Restart.h"
#include "ServerLoad.h"
#include "Workload.h"

#include "alarms/Fmsg.h"
#include "alarms/MailQueue.h"
#include "alarms/Scan.h"
#include "alarms/Sounds.h"
#include "db/DeadlineChanges.h"
#include "db/Fdm.h"
#include "db/Statements.h"
#include "db/Upgrade.h"
#include "platform/Clock.h"
#include "platform/MinuteTimer.h"
#include "platform/Sound.h"
#include "SmtpServer.h"
#include "widgets/PopupNotice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace velmora;

namespace {

class Silence : public Sound {
public:
    void play(const QString &) override {}
};

double elapsedMs(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

struct QuietFigures {
    double median = 0;
    double best = 0;
    double counter = 0;       // the change counter alone, best of ten
    double afterChange = 0;   // the tick of the minute after a change
    double settled = 0;       // the tick after it, which looks once more
    double wholeLists = 0;    // the lists read again whole
};

// The ticks of a scan of its own in minutes where nothing is due and
// nothing changed, once past its first look and the one after it.
QuietFigures quietTicks(Tdm &dm)
{
    PopupNotice notice;
    MailQueue mails(dm, notice);
    DeadlineScan scan(dm, mails, [](Tfrm_msg &) {});
    const QDateTime from(QDate(2031, 1, 1), QTime(3, 0));
    scan.tick(from);
    scan.tick(from.addSecs(60));
    QList<double> times;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer t;
        t.start();
        scan.tick(from.addSecs(120 + 60 * i));
        times << elapsedMs(t);
    }
    std::sort(times.begin(), times.end());
    QuietFigures f{times[times.size() / 2], times.first(), 1e18, 0};

    DeadlineChanges changes(dm);
    changes.follow();
    changes.follow();
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        changes.follow();
        f.counter = std::min(f.counter, elapsedMs(t));
    }

    // One deadline moved and renamed, as another workstation's snooze or
    // edit leaves it.
    dm.run(QStringLiteral("UPDATE scadenze SET ora='23.59', scadenza='Spostata' WHERE id = (select min(id) from scadenze)"));
    QElapsedTimer t;
    t.start();
    scan.tick(from.addSecs(120 + 60 * 21));
    f.afterChange = elapsedMs(t);
    t.start();
    scan.tick(from.addSecs(120 + 60 * 22));
    f.settled = elapsedMs(t);
    t.start();
    dm.rereadDeadlines();
    f.wholeLists = elapsedMs(t);
    return f;
}

// The simulated minutes, each one entered when its tick is due.
class SteppedClock : public Clock {
public:
    QDateTime at;
    QDateTime now() const override { return at; }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Silence silence;
    setSound(&silence);

    bench::BenchDatabase db;
    Tdm &dm = db.dm;
    // Fifty deadlines in one minute for one workstation: a database older
    // than the key of date, time and workstation, which allows two.
    dm.run(QStringLiteral("ALTER TABLE scadenze DROP CONSTRAINT uq_scadenze"));
    // Connecting to it upgrades it: the minute's query has its index all the same.
    upgradeOnConnect(dm);
    bench::fillDeadlines(dm, 100000, true);
    // One unseen deadline in each of the 60 minutes from 10.00 on 1 June 2030,
    // and in each of the 60 from 11.00 for the real sound.
    for (const char *hour : {"10", "11"})
        dm.run(QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 60) DO BEGIN "
                              "INSERT INTO scadenze (data, ora, scadenza, mail, pc) VALUES ('06/01/2030', "
                              "'%1.' || LPAD(:i, 2, '0'), 'Minuto ' || :i, '', '10.0.0.7'); i = i + 1; END END")
                   .arg(QLatin1String(hour)));
    // The SMTP server on loopback offers no TLS: sending in clear is allowed.
    test::SmtpServer smtp;
    dm.run({QStringLiteral("UPDATE parametri SET smtp='127.0.0.1', porta_smtp='%1', user_name='%2', pw='%3', "
                           "mail_mitt='segreteria@scuola.example', nome_mitt='Segreteria', invio_in_chiaro='S'")
                .arg(smtp.port())
                .arg(smtp.setup().user, smtp.setup().password),
            QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 50) DO BEGIN "
                           "INSERT INTO scadenze (data, ora, scadenza, mail, pc) VALUES ('06/01/2030', '12.00', "
                           "'Insieme ' || :i, 'ufficio' || :i || '@scuola.example', IIF(MOD(:i, 2) = 0, 'tutti', "
                           "'10.0.0.7')); i = i + 1; END END")});
    dm.open(dm.t_sca_timer, sql::generalList(dm));

    PopupNotice notice;
    MailQueue mails(dm, notice);
    QElapsedTimer sinceMinute;
    QList<double> latencies;
    QList<Tfrm_msg *> windows;
    DeadlineScan scan(dm, mails, [&](Tfrm_msg &w) {
        latencies << static_cast<double>(sinceMinute.nsecsElapsed()) / 1e6;
        windows << &w;
    });

    // The quiet minute, here and on a register of a thousand deadlines.
    const QuietFigures large = quietTicks(dm);
    bench::BenchDatabase smallDb;
    bench::fillDeadlines(smallDb.dm, 1000, true);
    smallDb.dm.open(smallDb.dm.t_sca_timer, sql::generalList(smallDb.dm));
    const QuietFigures small = quietTicks(smallDb.dm);

    SteppedClock clock;
    clock.at = QDateTime(QDate(2030, 6, 1), QTime(9, 59, 30));
    setClock(&clock);
    MinuteTimer timer;
    QObject::connect(&timer, &MinuteTimer::minute, &app, [&](const QDateTime &m) { scan.tick(m); });
    timer.start();
    // The timer lands this far into each minute; its tick runs from there.
    const int landing = MinuteTimer::delayToNextMinute(clock.at.addSecs(30)) - 60000;
    const auto runHour = [&](int hour) {
        for (int i = 0; i < 60; ++i) {
            clock.at = QDateTime(QDate(2030, 6, 1), QTime(hour, i)).addMSecs(landing);
            sinceMinute.start();
            timer.fire();
            latencies.last() += landing;
            clock.at = clock.at.addSecs(30);
        }
    };
    runHour(10);
    const QList<double> silent = latencies;

    // The program's own seam and sound file, in a drive root of its own.
    QTemporaryDir root;
    qputenv("VELMORA_ROOT", (root.path() + QLatin1Char('/')).toUtf8());
    installSounds();
    setSound(nullptr);
    latencies.clear();
    runHour(11);
    const QList<double> real = latencies;

    // The minute of fifty, silent again: the windows, then the mails.
    setSound(&silence);
    latencies.clear();
    clock.at = QDateTime(QDate(2030, 6, 1), QTime(12, 0)).addMSecs(landing);
    sinceMinute.start();
    timer.fire();
    const double fiftyTick = static_cast<double>(sinceMinute.nsecsElapsed()) / 1e6 + landing;
    const double fiftyShown = latencies.isEmpty() ? -1 : *std::max_element(latencies.begin(), latencies.end()) + landing;
    const qsizetype fiftyWindows = latencies.size();
    setClock(nullptr);

    std::printf("quiet tick, %6d deadlines: %7.2f ms median, %.2f ms best\n", smallDb.dm.t_sca_timer.rowCount(),
                small.median, small.best);
    std::printf("quiet tick, %6d deadlines: %7.2f ms median, %.2f ms best (goal: at most 5 ms)\n",
                dm.t_sca_timer.rowCount(), large.median, large.best);
    std::printf("ratio of the two:           %7.2f (goal: at most 2)\n", large.median / small.median);
    std::printf("change counter alone:       %7.2f ms at %d, %.2f ms at %d deadlines\n", large.counter,
                dm.t_sca_timer.rowCount(), small.counter, smallDb.dm.t_sca_timer.rowCount());
    std::printf("tick after a change:        %7.2f ms at %d, %.2f ms at %d deadlines (goal: at most 10 ms, flat in rows)\n",
                large.afterChange, dm.t_sca_timer.rowCount(), small.afterChange, smallDb.dm.t_sca_timer.rowCount());
    std::printf("and the tick after it:      %7.2f ms at %d, %.2f ms at %d deadlines\n", large.settled,
                dm.t_sca_timer.rowCount(), small.settled, smallDb.dm.t_sca_timer.rowCount());
    std::printf("the lists read whole:       %7.1f ms at %d, %.1f ms at %d deadlines (what a change cost before)\n",
                large.wholeLists, dm.t_sca_timer.rowCount(), small.wholeLists, smallDb.dm.t_sca_timer.rowCount());
    std::printf("alarm windows:          %8lld of 120 minutes\n", static_cast<long long>(windows.size() - fiftyWindows));
    std::printf("alarm latency:          %8.1f ms worst, %.1f ms best (goal: at most 1000 ms)\n",
                *std::max_element(silent.begin(), silent.end()), *std::min_element(silent.begin(), silent.end()));
    std::printf("with the real sound:    %8.1f ms worst, %.1f ms best, audio output %s (goal: at most 1000 ms "
                "without one)\n",
                *std::max_element(real.begin(), real.end()), *std::min_element(real.begin(), real.end()),
                audioOutputUsable() ? "present" : "absent");
    std::printf("50 in one minute:       %8.1f ms to all %lld windows (goal: at most 1000 ms), %lld mails sent, "
                "%.1f ms for the whole tick\n",
                fiftyShown, static_cast<long long>(fiftyWindows), static_cast<long long>(smtp.messages().size()),
                fiftyTick);
    std::printf("peak memory:            %8ld KiB\n", bench::peakKiB());
    qDeleteAll(windows);
    bench::reportServerLoad();
    bench::reportServerRestart();
    return windows.size() == 170 && smtp.messages().size() == 50 ? 0 : 1;
}
