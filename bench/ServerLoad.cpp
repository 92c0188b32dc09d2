/*
 * Measures how much CPU time a loopback Firebird server spends on many workstations sharing one
 * large database. It creates and upgrades the database through one owner connection, fills it, and
 * then builds the stations. Each station has its own connection, mail queue and deadline scan. The
 * server's CPU time is read from procfs before and after two phases, each averaged per minute. The
 * first phase runs the scan's normal ticks. The second reads each station's due deadlines and then
 * the whole general list.
 */
#include "ServerLoad.h"

#include "Workload.h"

#include "alarms/MailQueue.h"
#include "alarms/Scan.h"
#include "db/Fdm.h"
#include "db/Schema.h"
#include "db/Statements.h"
#include "db/Upgrade.h"
#include "PrivateServer.h"
#include "widgets/PopupNotice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

namespace velmora::bench {

namespace {

constexpr int stations = 20;
constexpr int rows = 100000;
const QString key = QStringLiteral("10.0.0.7");

// The CPU time the process has used so far, user and system, in ms.
double cpuMs(qint64 pid)
{
    // The process id and its CPU counters come from the Linux procfs stat file of the server
    // process. The function returns -1 when that file cannot be opened.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command name, which ends with the last ')'.
    const QByteArray text = stat.readAll();
    // The command name may itself hold spaces or ')', so the split starts two bytes after the last
    // ')'. Index 0 is then the state field, which puts user and system ticks at indexes 11 and 12.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    // Clock ticks are turned into milliseconds. For example, 250 ticks at 100 ticks per second
    // gives 2500 ms.
    return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Members are destroyed in reverse order, so the scan goes before the mail queue it uses, and the
// queue before the notice and connection. Each Station sits behind a unique_ptr, so its address
// stays fixed while the vector grows.
struct Station {
    Tdm dm;
    PopupNotice notice;
    std::unique_ptr<MailQueue> mails;
    std::unique_ptr<DeadlineScan> scan;
};

} // namespace

void reportServerLoad()
{
    // Without a server nothing is measured, and the report says so in one line.
    test::PrivateServer server;
    if (!server.start()) {
        std::printf("server load:            cannot start a Firebird server, not measured\n");
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Velmora.FDB"));
    createDatabase(file);
    // Every connection, the owner's and each station's, goes through the server's port rather than
    // the file directly, so that the server's CPU counts all the work.
    const QString connection = QStringLiteral("localhost/%1:%2").arg(server.port()).arg(file);
    Tdm owner;
    owner.pc = key;
    owner.databaseName = connection;
    owner.connect();
    // The schema is upgraded once here before filling, so the station connections below find it
    // complete.
    upgradeOnConnect(owner);
    fillDeadlines(owner, rows, true);

    std::vector<std::unique_ptr<Station>> all;
    for (int i = 0; i < stations; ++i) {
        auto s = std::make_unique<Station>();
        s->dm.pc = key;
        s->dm.databaseName = connection;
        s->dm.connect();
        s->mails = std::make_unique<MailQueue>(s->dm, s->notice);
        s->scan = std::make_unique<DeadlineScan>(s->dm, *s->mails, [](Tfrm_msg &) {});
        all.push_back(std::move(s));
    }
    // Nothing due in these minutes; each station past its first look.
    const QDateTime from(QDate(2031, 1, 1), QTime(3, 0));
    for (const auto &s : all) {
        s->scan->tick(from);
        s->scan->tick(from.addSecs(60));
    }

    // The CPU time measured is the server's, not this bench's, so the client-side cost of ticking
    // is left out.
    const qint64 pid = server.pid();
    // Many minutes, for a reading finer than the clock ticks of the CPU time.
    constexpr int quietMinutes = 20;
    QElapsedTimer wall;
    double before = cpuMs(pid);
    wall.start();
    for (int m = 0; m < quietMinutes; ++m)
        for (const auto &s : all)
            s->scan->tick(from.addSecs(120 + 60 * m));
    // For example, 20 minutes times 20 stations makes 400 ticks, and dividing by 20 gives the cost
    // of one minute for all stations together.
    const double now = (cpuMs(pid) - before) / quietMinutes;
    const double nowWall = static_cast<double>(wall.elapsed()) / quietMinutes;

    // The minute before: its deadlines, then the whole calendar list again.
    constexpr int fullMinutes = 2;
    before = cpuMs(pid);
    wall.start();
    for (int m = 0; m < fullMinutes; ++m)
        for (const auto &s : all) {
            // Both result sets are fresh in each pass and go out of scope at once, so every pass
            // opens and reads the two statements again.
            fb::ResultSet due, calendar;
            s->dm.open(due, sql::unseenDueAt(s->dm, from.addSecs(3600 + 60 * m)));
            s->dm.open(calendar, sql::generalList(s->dm));
        }
    const double then = (cpuMs(pid) - before) / fullMinutes;
    const double thenWall = static_cast<double>(wall.elapsed()) / fullMinutes;

    std::printf("server CPU, %d workstations, one minute at %d deadlines each:\n", stations, rows);
    std::printf("  the minute's query and the counter: %8.1f ms (%.1f ms of wall time)\n", now, nowWall);
    // The ratio is printed as 0 when the quiet minute measured no CPU time, which avoids a
    // division by zero.
    std::printf("  rereading the whole list (before):  %8.1f ms (%.1f ms of wall time), %.0f times as much\n", then,
                thenWall, now > 0 ? then / now : 0.0);
}

} // namespace velmora::bench
