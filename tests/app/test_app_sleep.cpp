// The program as a separate process under a faked wall clock (libfaketime):
// the wall clock jumps 45 minutes ahead, as when a laptop wakes from sleep,
// while the monotonic clock, which the timers count on, goes on as before.
// Within seconds the deadline of a skipped minute is announced and mailed.
#include "FakedClock.h"
#include "TempRoot.h"
#include "db/Fdm.h"
#include "db/Schema.h"
#include "db/Upgrade.h"
#include "support/SmtpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;

namespace {

constexpr int connectedMs = 30000;
constexpr int mailedMs = 40000;
constexpr int endMs = 15000;

} // namespace

class TestSleep : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wakesAndCatchesUp();
};

void TestSleep::wakesAndCatchesUp()
{
    if (!test::FakedClock::available())
        QSKIP("libfaketime is not installed (scripts/deps installs it)");
    test::SmtpServer smtp;
    const test::TempRoot root;
    const QString database = root.root() + QStringLiteral("Velmora/Database/Velmora.FDB");
    createDatabase(database);
    {
        Tdm dm;
        dm.databaseName = database;
        dm.connect();
        upgradeOnConnect(dm);
        dm.run({QStringLiteral("UPDATE parametri SET smtp='127.0.0.1', porta_smtp='%1', user_name='%2', pw='%3', "
                               "mail_mitt='segreteria@scuola.example', nome_mitt='Segreteria', invio_in_chiaro='S'")
                    .arg(smtp.port())
                    .arg(smtp.setup().user, smtp.setup().password),
                QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, mail, pc) VALUES ('12/10/2026', '13.15', "
                               "'Durante il sonno', 'sonno@scuola.example', 'tutti')"),
                QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, mail, pc) VALUES ('12/10/2026', '16.00', "
                               "'Nel pomeriggio', 'pomeriggio@scuola.example', 'tutti')")});
    }
    root.writeConnectionFile(database.toUtf8() + '\n');

    test::FakedClock clock(QStringLiteral(VELMORA_PROGRAM), "2026-12-10 13:00:00");
    QProcess &velmora = clock.process;
    QVERIFY(clock.start());

    // Connected: the program records its start with the session.
    const QString autostart = root.configHome() + QStringLiteral("/autostart/Velmora.desktop");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(autostart), connectedMs);
    QVERIFY(smtp.messages().isEmpty());

    clock.set("2026-12-10 13:44:00");
    QTRY_COMPARE_WITH_TIMEOUT(smtp.messages().size(), 1, mailedMs);
    QCOMPARE(smtp.messages().first().to, QStringList{QStringLiteral("sonno@scuola.example")});

    velmora.terminate();
    QVERIFY(velmora.waitForFinished(endMs));
    QCOMPARE(velmora.exitStatus(), QProcess::NormalExit);
    Tdm dm;
    dm.databaseName = database;
    dm.connect();
    dm.open(dm.t_sca, QStringLiteral("select scadenza, stato from invii_mail"));
    QCOMPARE(dm.t_sca.rowCount(), 1);
    QCOMPARE(dm.t_sca.value(0, 0).toString(), QStringLiteral("Durante il sonno"));
    QCOMPARE(dm.t_sca.value(0, 1).toString(), QStringLiteral("inviata"));
}

QTEST_GUILESS_MAIN(TestSleep)
#include "test_app_sleep.moc"
