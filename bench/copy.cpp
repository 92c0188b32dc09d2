// A copy of a database with 100,000 deadlines through the program (the
// backup service read to its end behind the progress window, written under
// a work name, flushed and renamed) against `gbak -b` of the same database
// from the command line; and the checked copy of the daily copy (the copy
// then restored into a scratch database that goes) against `gbak -b` plus
// `gbak -c` of the same file. Prints the times and their ratios. Goal: at
// most 1.2 each.
#include "Workload.h"
#include "db/Maintenance.h"
#include "widgets/ProgressWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>

using namespace velmora;

namespace {

constexpr int rows = 100000;
constexpr int rounds = 3;

double program(Tdm &dm, const QString &database, const QString &copy, bool verify)
{
    QFile::remove(copy);
    QElapsedTimer t;
    t.start();
    maintenance::copy(dm, database, copy, [](const maintenance::Job &job) {
        ProgressWindow window(QStringLiteral("Copia del database"));
        return window.run(job);
    }, verify);
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void gbak(const QStringList &arguments)
{
    const fb::Login login = Tdm::login();
    QProcess p;
    p.start(QStringLiteral("gbak"),
            QStringList{QStringLiteral("-user"), login.user, QStringLiteral("-password"), login.password} + arguments);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "gbak failed: %s\n", p.readAllStandardError().constData());
        std::exit(1);
    }
}

// gbak -b of the database, and with restore also gbak -c of the copy.
double commandLine(const QString &database, const QString &copy, const QString &restored)
{
    QFile::remove(copy);
    QElapsedTimer t;
    t.start();
    gbak({QStringLiteral("-b"), database, copy});
    if (restored.isEmpty())
        return static_cast<double>(t.nsecsElapsed()) / 1e6;
    QFile::remove(restored);
    gbak({QStringLiteral("-c"), copy, restored});
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    QFile::remove(restored);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::BenchDatabase db;
    bench::fillDeadlines(db.dm, rows);
    const QString database = db.dm.databaseName;
    const QString ours = db.dir.filePath(QStringLiteral("program.copia"));
    const QString theirs = db.dir.filePath(QStringLiteral("gbak.copia"));

    const QString restored = db.dir.filePath(QStringLiteral("gbak.fdb"));
    double best = 1e18, bestGbak = 1e18, bestChecked = 1e18, bestGbakChecked = 1e18;
    for (int i = 0; i < rounds; ++i) {
        // gbak opens the file itself: nothing else may hold it meanwhile.
        db.dm.disconnect();
        bestGbak = std::min(bestGbak, commandLine(database, theirs, {}));
        bestGbakChecked = std::min(bestGbakChecked, commandLine(database, theirs, restored));
        db.dm.connect();
        best = std::min(best, program(db.dm, database, ours, false));
        bestChecked = std::min(bestChecked, program(db.dm, database, ours, true));
    }
    std::printf("deadlines:         %8d\n", rows);
    std::printf("gbak -b:           %8.1f ms (best of %d), %lld bytes\n", bestGbak, rounds,
                static_cast<long long>(QFile(theirs).size()));
    std::printf("program's copy:    %8.1f ms (best of %d), %lld bytes\n", best, rounds,
                static_cast<long long>(QFile(ours).size()));
    std::printf("ratio:             %8.3f (goal: at most 1.2)\n", best / bestGbak);
    std::printf("gbak -b, gbak -c:  %8.1f ms (best of %d)\n", bestGbakChecked, rounds);
    std::printf("checked copy:      %8.1f ms (best of %d)\n", bestChecked, rounds);
    std::printf("ratio:             %8.3f (goal: at most 1.2)\n", bestChecked / bestGbakChecked);
    return 0;
}
