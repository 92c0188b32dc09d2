// Copy, restore and purge of the database, on real databases: through the
// engine inside the client, and through the loopback server where another
// workstation holds the database.
#include "Servers.h"
#include "TempDatabase.h"
#include "db/Maintenance.h"
#include "db/WorkFile.h"
#include "fb/Error.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QtTest>

using namespace velmora;

namespace {

// Runs the job here, collecting its lines.
struct DirectRunner {
    // Each line the job reports, in the order it reports them; roundTrip joins them to check how
    // many there are and what they mention.
    QStringList lines;
    // The returned runner captures this, so the DirectRunner must outlive every call of it; the
    // job runs at once on the calling thread.
    maintenance::Runner runner()
    {
        return [this](const maintenance::Job &job) {
            // Nothing ever sets the flag, so the job is never asked to stop; restoreLeavesDatabase
            // builds its own runner when it needs to stop one.
            std::atomic<bool> stop{false};
            job([this](const QString &line) { lines << line; }, stop);
            // The runner reports true whatever the job did: a job that fails throws, and the
            // exception passes through this lambda to the test (badCopy and restoreWhileHeld catch
            // it).
            return true;
        };
    }
};

// Ends at "ID=" with the row number left out; purgeReleasesLock hands it to blocca together with
// 1.
const QString lockStatement = QStringLiteral("UPDATE scadenze SET id=id WHERE ID=");

// Every row gets the time 08.00 and the pc value 'tutti'. The date goes in as written, so callers
// write it month first. Quotes in the text are doubled: "Chiusura dell'anno" becomes 'Chiusura
// dell''anno'.
QString insert(const QString &date, const QString &text)
{
    return QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('%1', '08.00', '%2', 'tutti')")
        .arg(date, QString(text).replace(QLatin1Char('\''), QLatin1String("''")));
}

// "mm/dd/yyyy|text" of every deadline, in date and text order.
QStringList rows(Tdm &dm)
{
    // Gives t_sca this statement in place of whatever it held, so a test's own use of t_sca on the
    // same Tdm is replaced.
    dm.open(dm.t_sca, QStringLiteral("select data, scadenza from scadenze order by data, scadenza"));
    QStringList out;
    for (dm.t_sca.first(); !dm.t_sca.eof(); dm.t_sca.next())
        out << dm.t_sca.value(QStringLiteral("data")).toDate().toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char('|')
                   + dm.t_sca.value(QStringLiteral("scadenza")).toString();
    // For example "03/01/2024|Collegio docenti" for the first of March: month first, as insert
    // writes it.
    return out;
}

// Opens its own connection, named "reader", which lasts only for this call, so the check does not
// go through the connection under test.
QStringList rows(const test::TempDatabase &db)
{
    const auto dm = db.connect(QStringLiteral("reader"));
    return rows(*dm);
}

// The whole message a refused restore must give; restoreWhileHeld compares the text exactly,
// including the database path.
QString inUse(const QString &database)
{
    return QStringLiteral("Il database \"%1\" è aperto da un'altra postazione o da un altro programma: "
                          "chiudere Velmora sulle altre postazioni e riprovare.")
        .arg(database);
}

} // namespace

// QtTest runs these slots in the order declared, and each *_data slot feeds the rows of the slot
// with the same name.
class TestMaintenance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copyName();
    void site_data();
    void site();
    void roundTrip();
    void badCopy_data();
    void badCopy();
    void restoreWhileHeld();
    void restoreLeavesDatabase_data();
    void restoreLeavesDatabase();
    void restoredFileShared();
    void typedDate_data();
    void typedDate();
    void purgeBefore_data();
    void purgeBefore();
    void purgeWord_data();
    void purgeWord();
    void purgeReleasesLock_data();
    void purgeReleasesLock();
    void seenMarksFollowPurgeAndRestore();
};

void TestMaintenance::copyName()
{
    // The copy's name is the date as day-month-year with ".copia" added: 9 December 2024 gives
    // "09-12-2024.copia".
    QCOMPARE(maintenance::copyName(QDate(2024, 12, 9)), QStringLiteral("09-12-2024.copia"));
}

void TestMaintenance::site_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("embeddedWhenNoServer");
    QTest::newRow("bare path") << "/r/Velmora/Database/Velmora.FDB" << "" << false;
    QTest::newRow("localhost") << "localhost:/r/Velmora/Database/Velmora.FDB" << "localhost" << true;
    QTest::newRow("port") << "127.0.0.1/3051:/r/Velmora.FDB" << "127.0.0.1/3051" << true;
    QTest::newRow("address") << "192.168.1.5:/r/Velmora.FDB" << "192.168.1.5" << false;
}

void TestMaintenance::site()
{
    QFETCH(QString, connection);
    QFETCH(QString, host);
    QFETCH(bool, embeddedWhenNoServer);
    const fb::ServiceSite s = maintenance::siteOf(connection);
    QCOMPARE(s.host, host);
    QCOMPARE(s.embeddedWhenNoServer, embeddedWhenNoServer);
}

// Copy, change the rows, restore: the rows are those of the copy.
void TestMaintenance::roundTrip()
{
    test::TempDatabase db;
    db.exec({insert(QStringLiteral("03/01/2024"), QStringLiteral("Collegio docenti")),
             insert(QStringLiteral("03/02/2024"), QStringLiteral("Scrutini"))});
    const QStringList before = rows(db);
    // Named as copyName would name a copy of 9 December 2024.
    const QString copy = db.folder() + QStringLiteral("/09-12-2024.copia");
    {
        const auto dm = db.connect(QStringLiteral("10.0.0.7"));
        DirectRunner run;
        QVERIFY(maintenance::copy(*dm, db.file(), copy, run.runner()));
        QVERIFY(QFileInfo(copy).size() > 0);
        // More than five lines of output; the joined lines are the failure message, so a failing
        // run shows what the job printed.
        QVERIFY2(run.lines.size() > 5, qPrintable(run.lines.join(QLatin1Char('\n'))));
        QVERIFY(run.lines.join(QLatin1Char('\n')).contains(QLatin1String("SCADENZE"), Qt::CaseInsensitive));
        dm->run(QStringLiteral("DELETE FROM scadenze"));
        dm->run(insert(QStringLiteral("05/05/2025"), QStringLiteral("dopo la copia")));
        // Every restore in this file comes after a disconnect or on a Tdm that was never
        // connected.
        dm->disconnect();

        DirectRunner restore;
        QVERIFY(maintenance::restore(*dm, copy, db.file(), restore.runner()));
        // No scratch file may be left in the database's folder after a restore, whether it
        // succeeds or fails.
        QCOMPARE(WorkFile::in(QFileInfo(db.file()).absolutePath()), QStringList());
    }
    // Checked after dm has left its scope, on a new connection, so what is compared is what the
    // restored file holds.
    QCOMPARE(rows(db), before);
}

void TestMaintenance::badCopy_data()
{
    QTest::addColumn<bool>("truncated");
    QTest::newRow("truncated copy") << true;
    QTest::newRow("text file") << false;
}

// A copy that cannot be restored leaves the database and its rows alone.
void TestMaintenance::badCopy()
{
    QFETCH(bool, truncated);
    test::TempDatabase db;
    db.exec({insert(QStringLiteral("03/01/2024"), QStringLiteral("Collegio docenti"))});
    const QStringList before = rows(db);
    const auto dm = db.connect(QStringLiteral("10.0.0.7"));
    const QString copy = db.folder() + QStringLiteral("/guasta.copia");
    DirectRunner run;
    QVERIFY(maintenance::copy(*dm, db.file(), copy, run.runner()));
    QFile file(copy);
    if (truncated) {
        // Keeps only the first half of a valid copy.
        QVERIFY(file.resize(file.size() / 2));
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("Questa non e' una copia.\n");
        file.close();
    }
    dm->disconnect();
    try {
        // Reaching the next line means restore returned instead of throwing fb::Error.
        maintenance::restore(*dm, copy, db.file(), run.runner());
        QFAIL("the restore should fail");
    } catch (const fb::Error &e) {
        // The two kinds of bad copy fail with different endings: the truncated copy with an
        // Italian closing line, the text file with the tool's own "Exiting" line.
        QVERIFY2(e.text().endsWith(truncated ? QStringLiteral("senza completare l'operazione.")
                                             : QStringLiteral("-Exiting before completion due to errors")),
                 qPrintable(e.text()));
    }
    QCOMPARE(WorkFile::in(QFileInfo(db.file()).absolutePath()), QStringList());
    // Connecting again on the same Tdm shows that the database still opens with its rows.
    dm->connect();
    QCOMPARE(rows(*dm), before);
}

// Another workstation holds the database: the server refuses the restore
// and the database stays as it was.
void TestMaintenance::restoreWhileHeld()
{
    const QString host = test::fbServerAddress();
    // Needs a Firebird server listening on loopback; without one the test is skipped, not failed.
    if (host.isEmpty())
        QSKIP("no Firebird server on loopback");
    test::TempDatabase db;
    db.exec({insert(QStringLiteral("03/01/2024"), QStringLiteral("Collegio docenti"))});
    db.shareWithServer();
    // "host:path", so both connections go through the server rather than the engine in the client.
    const QString connection = host + QLatin1Char(':') + db.file();
    const auto mine = db.connect(QStringLiteral("10.0.0.7"), connection);
    const auto other = db.connect(QStringLiteral("10.0.0.8"), connection);
    const QString copy = db.folder() + QStringLiteral("/copia.copia");
    DirectRunner run;
    QVERIFY(maintenance::copy(*mine, db.file(), copy, run.runner()));
    // A row added after the copy. It is in before, so a restore that had gone through would have
    // lost it.
    mine->run(insert(QStringLiteral("04/04/2024"), QStringLiteral("dopo la copia")));
    const QStringList before = rows(*mine);
    mine->disconnect();
    try {
        // mine has disconnected, but other still holds the database, so the server refuses.
        maintenance::restore(*mine, copy, db.file(), run.runner());
        QFAIL("the restore should be refused");
    } catch (const Error &e) {
        QCOMPARE(e.text(), inUse(db.file()));
    }
    QCOMPARE(WorkFile::in(QFileInfo(db.file()).absolutePath()), QStringList());
    // The other workstation's connection still reads every row, including the one added after the
    // copy.
    QCOMPARE(rows(*other), before);
    mine->connect();
    QCOMPARE(rows(*mine), before);
}

void TestMaintenance::restoreLeavesDatabase_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("quit once the copy was restored") << "quit";
    QTest::newRow("stopped while restoring") << "stop";
}

// The copy went, or was going, into the scratch file when the restore was
// given up: the database keeps every row it had.
void TestMaintenance::restoreLeavesDatabase()
{
    QFETCH(QString, how);
    test::TempDatabase db;
    db.exec({insert(QStringLiteral("03/01/2024"), QStringLiteral("Collegio docenti"))});
    const QString copy = db.folder() + QStringLiteral("/copia.copia");
    const auto dm = db.connect(QStringLiteral("10.0.0.7"));
    DirectRunner direct;
    QVERIFY(maintenance::copy(*dm, db.file(), copy, direct.runner()));
    dm->run(insert(QStringLiteral("04/04/2024"), QStringLiteral("dopo la copia")));
    const QStringList before = rows(*dm);
    dm->disconnect();

    QString stopped;
    // Stands for the runner of a user who gives up. It catches fb::Error and keeps its text, and
    // it reports false in both cases.
    const maintenance::Runner runner = [&](const maintenance::Job &job) {
        std::atomic<bool> stop{false};
        try {
            job([&](const QString &line) {
                // Once the tool reports that it created the scratch database, setting the flag
                // asks the job to stop in the middle of the restore.
                if (how == QLatin1String("stop") && line.contains(QLatin1String("created database")))
                    stop = true;
            }, stop);
        } catch (const fb::Error &e) {
            stopped = e.text();
        }
        // false makes restore give up and return false, as the next check requires.
        return false;
    };
    QVERIFY(!maintenance::restore(*dm, copy, db.file(), runner));
    // When the user quits, the job ends without throwing and stopped stays empty; when stopped,
    // the job throws this Italian message.
    QCOMPARE(stopped, how == QLatin1String("stop") ? QStringLiteral("Operazione interrotta.") : QString());
    QCOMPARE(WorkFile::in(QFileInfo(db.file()).absolutePath()), QStringList());
    QCOMPARE(rows(db), before);
}

// The restored database takes the place of the old one with its group and
// its permissions, so that the office's group keeps working on it.
void TestMaintenance::restoredFileShared()
{
    test::TempDatabase db;
    const QString copy = db.folder() + QStringLiteral("/copia.copia");
    DirectRunner run;
    {
        const auto dm = db.connect(QStringLiteral("10.0.0.7"));
        QVERIFY(maintenance::copy(*dm, db.file(), copy, run.runner()));
    }
    // A group other than this user's own that it may give its files: any, for root.
    gid_t office = ::getegid();
    // Room for 64 groups. If the user has more, getgroups returns -1, the loop below does not run,
    // and office stays the effective group.
    gid_t groups[64];
    const int n = ::geteuid() == 0 ? 0 : ::getgroups(64, groups);
    if (::geteuid() == 0)
        office = ::getgrnam("daemon") ? ::getgrnam("daemon")->gr_gid : 1;
    // Takes the first supplementary group that differs from the effective one; the loop stops as
    // soon as office changes.
    for (int i = 0; i < n && office == ::getegid(); ++i)
        office = groups[i];
    const QByteArray file = QFile::encodeName(db.file());
    // An owner of -1 leaves the owner as it is and changes only the group.
    QCOMPARE(::chown(file.constData(), static_cast<uid_t>(-1), office), 0);
    QCOMPARE(::chmod(file.constData(), 0660), 0);

    // A Tdm that is never connected, with only databaseName set, is enough for restore.
    Tdm dm;
    dm.databaseName = db.file();
    QVERIFY(maintenance::restore(dm, copy, db.file(), run.runner()));
    struct stat st {};
    QCOMPARE(::stat(file.constData(), &st), 0);
    QCOMPARE(st.st_gid, office);
    // Only the permission bits are compared, with the file-type bits masked off.
    QCOMPARE(st.st_mode & 07777, mode_t(0660));
}

void TestMaintenance::typedDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::newRow("full") << "01/03/2024" << QDate(2024, 3, 1);
    // Day comes first. Leading zeros may be missing and blanks around the date are dropped, but
    // the year needs four digits and the separator must be a slash.
    QTest::newRow("no leading zeros") << "1/3/2024" << QDate(2024, 3, 1);
    QTest::newRow("blanks around") << " 29/02/2024 " << QDate(2024, 2, 29);
    QTest::newRow("no such day") << "30/02/2024" << QDate();
    QTest::newRow("two-digit year") << "01/03/24" << QDate();
    QTest::newRow("words") << "primo marzo" << QDate();
    QTest::newRow("dashes") << "01-03-2024" << QDate();
}

void TestMaintenance::typedDate()
{
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    const std::optional<QDate> got = maintenance::typedDate(typed);
    // An empty optional becomes an invalid QDate, so rows that must be refused can compare with
    // QDate().
    QCOMPARE(got.value_or(QDate()), date);
}

void TestMaintenance::purgeBefore_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("logLeft");   // the alarm log's deadlines
    const QStringList march = {QStringLiteral("03/01/2024|primo marzo"), QStringLiteral("03/02/2024|due marzo")};
    QTest::newRow("01/03/2024") << "01/03/2024" << march << QStringList{QStringLiteral("primo marzo")};
    QTest::newRow("1/3/2024") << "1/3/2024" << march << QStringList{QStringLiteral("primo marzo")};
    // An empty text is passed as nullopt, which empties the tables.
    QTest::newRow("no date: everything") << "" << QStringList() << QStringList();
}

// Up to 29 February goes, 1 March stays, with the alarm log of those
// days; without a date the tables empty.
void TestMaintenance::purgeBefore()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, left);
    QFETCH(QStringList, logLeft);
    test::TempDatabase db;
    // Two of these rows fall before 1 March 2024, and 29 February is included to test a leap day.
    db.exec({insert(QStringLiteral("02/28/2023"), QStringLiteral("anno prima")),
             insert(QStringLiteral("02/29/2024"), QStringLiteral("ventinove")),
             insert(QStringLiteral("03/01/2024"), QStringLiteral("primo marzo")),
             insert(QStringLiteral("03/02/2024"), QStringLiteral("due marzo"))});
    // One alarm-log row for 29 February and one for 1 March, both with id_scadenza 1; the purge
    // keeps only the one for 1 March.
    for (const char *shown : {"'02/29/2024', 'ventinove'", "'03/01/2024', 'primo marzo'"})
        db.exec({QStringLiteral("INSERT INTO avvisi (chiave, id_scadenza, data, scadenza, ora, pc, mostrato, modo) "
                                "SELECT uuid_to_char(gen_uuid()), 1, %1, '10.00', '10.0.0.7', current_timestamp, "
                                "'nel suo minuto' FROM rdb$database")
                     .arg(QLatin1String(shown))});
    const auto dm = db.connect(QStringLiteral("10.0.0.7"));
    // The statement the lists use. Rows with pc 'tutti' pass this workstation's filter, as the
    // count of 4 below shows.
    const QString mine = QStringLiteral("select data, ora, scadenza, mail, letto, pc, id from scadenze WHERE ")
                         + dm->pcFilter() + QStringLiteral(" ORDER BY data,ora");
    dm->open(dm->t_sca, mine);
    // Both lists are opened with the same statement, so the checks below show that the purge
    // refreshes each of them.
    dm->open(dm->t_sca_timer, mine);
    QCOMPARE(dm->t_sca.rowCount(), 4);
    maintenance::purgeBefore(*dm, typed.isEmpty() ? std::nullopt : maintenance::typedDate(typed));
    // The lists show the result at once; t_sca_gg had no statement and stays closed.
    QCOMPARE(dm->t_sca.rowCount(), left.size());
    QCOMPARE(dm->t_sca_timer.rowCount(), left.size());
    // The list is reopened with its own statement, not with one of the purge's.
    QCOMPARE(dm->t_sca.sql(), mine);
    QVERIFY(!dm->t_sca_gg.isOpen());
    QCOMPARE(rows(db), left);
    // The alarm log is read from another workstation, which shows that its rows are gone from the
    // database and not just from this connection.
    const auto reader = db.connect(QStringLiteral("10.0.0.8"));
    reader->open(reader->t_sca, QStringLiteral("select scadenza from avvisi"));
    QCOMPARE(reader->t_sca.texts(QStringLiteral("scadenza")), logLeft);
}

void TestMaintenance::purgeWord_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("left");
    const QString closing = QStringLiteral("01/09/2024|Chiusura dell'anno");
    const QString meeting = QStringLiteral("01/10/2024|Riunione");
    const QString underscore = QStringLiteral("01/11/2024|Scrutinio 2_b");
    const QString letter = QStringLiteral("01/12/2024|Scrutinio 2ab");
    // Matching ignores case, and a quote in the word is matched as a character.
    QTest::newRow("apostrophe") << "dell'anno" << QStringList{meeting, underscore, letter};
    QTest::newRow("capitals") << "RIUNIONE" << QStringList{closing, underscore, letter};
    // "_" stands for any one character: "2ab" goes with "2_b".
    QTest::newRow("underscore is any character") << "2_b" << QStringList{closing, meeting};
    // "2__b" needs exactly two characters between 2 and b; no text has that, so nothing goes.
    QTest::newRow("underscore is exactly one") << "2__b" << QStringList{closing, meeting, underscore, letter};
    // "%" is passed on as a pattern and matches every text.
    QTest::newRow("percent matches all") << "%" << QStringList();
}

void TestMaintenance::purgeWord()
{
    QFETCH(QString, word);
    QFETCH(QStringList, left);
    test::TempDatabase db;
    db.exec({insert(QStringLiteral("01/09/2024"), QStringLiteral("Chiusura dell'anno")),
             insert(QStringLiteral("01/10/2024"), QStringLiteral("Riunione")),
             insert(QStringLiteral("01/11/2024"), QStringLiteral("Scrutinio 2_b")),
             insert(QStringLiteral("01/12/2024"), QStringLiteral("Scrutinio 2ab"))});
    const auto dm = db.connect(QStringLiteral("10.0.0.7"));
    maintenance::purgeWord(*dm, word);
    QCOMPARE(rows(db), left);
}

void TestMaintenance::purgeReleasesLock_data()
{
    QTest::addColumn<QString>("purge");
    QTest::newRow("by word") << "word";
    QTest::newRow("before a date") << "date";
    QTest::newRow("everything") << "all";
}

// The row this workstation holds for editing does not stop the purge.
void TestMaintenance::purgeReleasesLock()
{
    QFETCH(QString, purge);
    test::TempDatabase db;
    db.exec({insert(QStringLiteral("01/09/2024"), QStringLiteral("Riunione"))});
    const auto dm = db.connect(QStringLiteral("10.0.0.7"));
    // The workstation now holds row 1 for editing through tr_blocca.
    QVERIFY(dm->blocca(lockStatement, 1));
    if (purge == QLatin1String("word"))
        maintenance::purgeWord(*dm, QStringLiteral("riunione"));
    else
        maintenance::purgeBefore(*dm, purge == QLatin1String("date") ? std::optional(QDate(2024, 2, 1)) : std::nullopt);
    // The purge ended the lock transaction; with it still open, the deletion would run into the
    // held row.
    QVERIFY(!dm->tr_blocca.active());
    QCOMPARE(rows(db), QStringList());
}


// Each workstation's seen marks of the deadlines of everyone go with the
// deadlines a purge deletes, and come back with a restore as the copy had them.
void TestMaintenance::seenMarksFollowPurgeAndRestore()
{
    test::TempDatabase db;
    db.exec({insert(QStringLiteral("02/01/2024"), QStringLiteral("febbraio")),
             insert(QStringLiteral("03/01/2024"), QStringLiteral("Collegio docenti")),
             insert(QStringLiteral("04/01/2024"), QStringLiteral("aprile")),
             QStringLiteral("INSERT INTO scadenze_viste (id_scadenza, pc) SELECT id, '10.0.0.7' FROM scadenze"),
             QStringLiteral("INSERT INTO scadenze_viste (id_scadenza, pc) SELECT id, '10.0.0.8' FROM scadenze")});
    // Lists the text of each mark's deadline, by date and then by workstation, through a new
    // reader connection.
    const auto marks = [&db] {
        const auto dm = db.connect(QStringLiteral("reader"));
        dm->open(dm->t_sca, QStringLiteral("select s.scadenza from scadenze_viste v join scadenze s on s.id = v.id_scadenza "
                                           "order by s.data, v.pc"));
        return dm->t_sca.texts(QStringLiteral("scadenza"));
    };
    const QString copy = db.folder() + QStringLiteral("/09-12-2024.copia");
    const auto dm = db.connect(QStringLiteral("10.0.0.7"));
    DirectRunner run;
    QVERIFY(maintenance::copy(*dm, db.file(), copy, run.runner()));

    // The purge by date removes febbraio and the purge by word removes Collegio docenti, leaving
    // the two marks of aprile.
    maintenance::purgeBefore(*dm, QDate(2024, 3, 1));
    maintenance::purgeWord(*dm, QStringLiteral("collegio"));
    QCOMPARE(marks(), (QStringList{"aprile", "aprile"}));
    dm->open(dm->t_sca, QStringLiteral("select count(*) from scadenze_viste"));
    // Exactly two marks remain, so no mark outlived its deadline.
    QCOMPARE(dm->t_sca.value(0, 0).toLongLong(), 2);

    dm->disconnect();
    DirectRunner restore;
    QVERIFY(maintenance::restore(*dm, copy, db.file(), restore.runner()));
    // The copy was made before both purges, so all six marks come back.
    QCOMPARE(marks(), (QStringList{"febbraio", "febbraio", "Collegio docenti", "Collegio docenti", "aprile", "aprile"}));
    // The restored database drops them as the original did.
    db.exec({QStringLiteral("DELETE FROM scadenze WHERE scadenza='aprile'")});
    // Deleting aprile in the restored database takes its two marks with it, leaving four.
    QCOMPARE(marks().size(), 4);
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestMaintenance)
#include "test_maintenance.moc"
