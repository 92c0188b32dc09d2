// The service manager: a backup read to its end, the service's own error
// lines, and the ways of not reaching a server.
#include "Servers.h"
#include "TempDatabase.h"
#include "fb/Error.h"
#include "fb/Service.h"

#include <QFile>
#include <QtTest>

using namespace velmora;

namespace {

// Handed to every run call as its last argument; const and false, it never changes.
const std::atomic<bool> goOn{false};

// Describes a backup of the temporary database into a file in the same folder; nothing is
// contacted until run, so each test picks its own site and login.
fb::Service backupOf(const test::TempDatabase &db)
{
    fb::Service backup(fb::Service::Action::Backup);
    backup.DatabaseName = db.file();
    backup.BackupFile = db.folder() + QStringLiteral("/prova.copia");
    return backup;
}

} // namespace

class TestService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void backupReadToEnd();
    void serviceErrorLines();
    void noServer_data();
    void noServer();
    void loginRefused();
};

void TestService::backupReadToEnd()
{
    test::TempDatabase db;
    const fb::Service backup = backupOf(db);
    QStringList handed;
    // The callback gathers each line as run hands it over; comparing it with the returned list
    // checks that both hold the same lines in the same order.
    const QStringList lines = backup.run({}, Tdm::login(), [&](const QString &l) { handed << l; }, goOn);
    QCOMPARE(handed, lines);
    QVERIFY(lines.first().startsWith(QStringLiteral("gbak:readied database")));
    QVERIFY2(lines.last().startsWith(QStringLiteral("gbak:closing file, committing, and finishing")),
             qPrintable(lines.last()));
    QVERIFY(!lines.last().endsWith(QLatin1Char(' ')));
    // The backup wrote data, not only progress lines.
    QVERIFY(QFileInfo(backup.BackupFile).size() > 0);
}

// The service's failure carries its lines and its own error text.
void TestService::serviceErrorLines()
{
    test::TempDatabase db;
    fb::Service restore(fb::Service::Action::Restore);
    restore.BackupFile = db.folder() + QStringLiteral("/nota.copia");
    restore.DatabaseName = db.folder() + QStringLiteral("/nuovo.fdb");
    QFile note(restore.BackupFile);
    QVERIFY(note.open(QIODevice::WriteOnly));
    // A text file in place of a backup makes the restore fail at the backup's description record.
    note.write("Appunti.\n");
    note.close();
    try {
        restore.run({}, Tdm::login(), {}, goOn);
        QFAIL("the restore should fail");
    } catch (const fb::Error &e) {
        // The error may come before the service's first line was read.
        const QString error = QStringLiteral("expected backup description record");
        // Two shapes are accepted: the opening line, a newline and the error, or the error alone
        // when no line had been read yet.
        QVERIFY2(e.text().startsWith(QStringLiteral("gbak:opened file ") + restore.BackupFile + QLatin1Char('\n') + error)
                     || e.text().startsWith(error),
                 qPrintable(e.text()));
    }
}

void TestService::noServer_data()
{
    QTest::addColumn<bool>("embeddedWhenNoServer");
    QTest::newRow("server only") << false;
    QTest::newRow("engine inside the client") << true;
}

// Nobody listens on port 1: a network error at once, or the engine inside
// the client when the site allows it.
void TestService::noServer()
{
    QFETCH(bool, embeddedWhenNoServer);
    test::TempDatabase db;
    const fb::Service backup = backupOf(db);
    // Port 1 on loopback, where nothing listens; the second field allows falling back to the
    // engine inside the client.
    const fb::ServiceSite site{QStringLiteral("127.0.0.1/1"), embeddedWhenNoServer};
    try {
        backup.run(site, Tdm::login(), {}, goOn);
        // Getting here without an exception is allowed only with the fallback on, which must then
        // write the file.
        QVERIFY(embeddedWhenNoServer);
        QVERIFY(QFile::exists(backup.BackupFile));
    } catch (const fb::Error &e) {
        QVERIFY2(!embeddedWhenNoServer, qPrintable(e.text()));
        QVERIFY(e.networkError());
    }
}

void TestService::loginRefused()
{
    const QString host = test::fbServerAddress();
    if (host.isEmpty())
        QSKIP("no Firebird server on loopback");
    test::TempDatabase db;
    const fb::Service backup = backupOf(db);
    try {
        // A wrong password on a reachable server, fallback off, so the refusal comes from the
        // server itself.
        backup.run({host, false}, {QStringLiteral("SYSDBA"), QStringLiteral("sbagliata")}, {}, goOn);
        QFAIL("the server should refuse the login");
    } catch (const fb::Error &e) {
        QVERIFY2(e.text().contains(QStringLiteral("password"), Qt::CaseInsensitive), qPrintable(e.text()));
    }
    // The refused login left no backup file behind.
    QVERIFY(!QFile::exists(backup.BackupFile));
}

QTEST_GUILESS_MAIN(TestService)
#include "test_service.moc"
