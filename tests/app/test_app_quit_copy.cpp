// The program as a separate process, ended (as at the end of a session)
// while its daily copy runs: it ends within seconds, leaves no file of the
// copy given up, the same day's earlier copy as it was, and the database
// whole. The wall clock is faked (libfaketime) to bring the copy's time.
#include "FakedClock.h"
#include "TempRoot.h"
#include "db/Fdm.h"
#include "db/Schema.h"
#include "db/Upgrade.h"
#include "db/WorkFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;

namespace {

constexpr int connectedMs = 30000;
constexpr int copyingMs = 40000;
constexpr int endMs = 15000;
constexpr int rows = 200000;

} // namespace

class TestQuitCopy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quitDuringDailyCopy();
};

void TestQuitCopy::quitDuringDailyCopy()
{
    if (!test::FakedClock::available())
        QSKIP("libfaketime is not installed (scripts/deps installs it)");
    const test::TempRoot root;
    const QString database = root.root() + QStringLiteral("Velmora/Database/Velmora.FDB");
    const QString backups = root.root() + QStringLiteral("Velmora/Backup");
    createDatabase(database);
    {
        Tdm dm;
        dm.databaseName = database;
        dm.connect();
        upgradeOnConnect(dm);
        // Enough rows that the copy takes a few seconds.
        dm.run(QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
                              "INSERT INTO scadenze (data, ora, scadenza, pc) VALUES (dateadd(:i / 1000 day to date "
                              "'2000-01-01'), lpad(mod(:i, 1000), 5, '0'), 'Scadenza di prova con un testo non troppo "
                              "breve', 'tutti'); i = i + 1; END END")
                   .arg(rows));
    }
    root.writeConnectionFile(database.toUtf8() + '\n');
    QVERIFY(QDir().mkpath(backups));
    const QString morning = backups + QStringLiteral("/09-12-2024.copia");
    {
        QFile f(morning);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'm'));
    }

    test::FakedClock clock(QStringLiteral(VELMORA_PROGRAM), "2024-12-09 12:58:00");
    QProcess &velmora = clock.process;
    QVERIFY(clock.start());
    const QString autostart = root.configHome() + QStringLiteral("/autostart/Velmora.desktop");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(autostart), connectedMs);

    // The copy's time comes: the copy starts in the background.
    clock.set("2024-12-09 13:00:05");
    QTRY_VERIFY_WITH_TIMEOUT(!WorkFile::in(backups).isEmpty(), copyingMs);

    velmora.terminate();
    QVERIFY(velmora.waitForFinished(endMs));
    QCOMPARE(velmora.exitStatus(), QProcess::NormalExit);
    QCOMPARE(WorkFile::in(backups), QStringList());
    QFile earlier(morning);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray(4096, 'm'));
    Tdm dm;
    dm.databaseName = database;
    dm.connect();
    dm.open(dm.t_sca, QStringLiteral("select count(*) from scadenze"));
    QCOMPARE(dm.t_sca.value(0, 0).toLongLong(), rows);
}

QTEST_GUILESS_MAIN(TestQuitCopy)
#include "test_app_quit_copy.moc"
