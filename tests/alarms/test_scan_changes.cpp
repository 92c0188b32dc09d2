// The minute asks only for its own deadlines; the lists that show deadlines
// follow what any workstation changed, taking only the rows that changed,
// and are read again whole only when what changed cannot be known.
#include "OlderDatabase.h"
#include "RecordingSound.h"
#include "ScanFixture.h"
#include "Servers.h"
#include "SettableClock.h"

#include <QtTest>

using namespace velmora;
using test::insertDeadline;

namespace {

const QString thisPc = QStringLiteral("10.0.0.1");
const QString otherPc = QStringLiteral("10.0.0.2");
const QDate day(2026, 12, 10);

QDateTime at(int minute)
{
    return QDateTime(day, QTime(10, minute));
}

QStringList texts(const fb::ResultSet &list)
{
    return list.isOpen() ? list.texts(QStringLiteral("scadenza")) : QStringList{QStringLiteral("(closed)")};
}

// Each row as "text|time|seen|id", in the list's order.
QStringList rowsOf(const fb::ResultSet &list)
{
    QStringList out;
    for (int r = 0; r < list.rowCount(); ++r)
        out << QStringList{list.value(r, 2).toString(), list.value(r, 1).toString(), list.value(r, 4).toString(),
                           list.value(r, 6).toString()}
                   .join(QLatin1Char('|'));
    return out;
}

// The list's statement read afresh through an attachment of its own.
QStringList freshRowsOf(const test::TempDatabase &db, const fb::ResultSet &list)
{
    const auto reader = db.connect(thisPc);
    fb::ResultSet fresh;
    reader->open(fresh, list.sql());
    return rowsOf(fresh);
}

// Two hundred deadlines for everyone on the day, one a minute from 12.00:
// none due in the minutes the tests tick.
QStringList twoHundred()
{
    return {QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 200) DO BEGIN "
                           "INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('12/10/2026', "
                           "LPAD(12 + :i / 60, 2, '0') || '.' || LPAD(MOD(:i, 60), 2, '0'), 'Scadenza ' || :i, 'tutti'); "
                           "i = i + 1; END END")};
}

// The general list and the day list as the deadline page holds them.
void openPageLists(Tdm &dm)
{
    dm.open(dm.t_sca, sql::generalList(dm));
    dm.open(dm.t_sca_gg, sql::dayList(dm, day));
}

} // namespace

class TestScanChanges : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SettableClock> m_clock;
    std::unique_ptr<test::RecordingSound> m_sound;

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<test::SettableClock>(at(30).addMSecs(50));
        m_sound = std::make_unique<test::RecordingSound>();
    }
    void cleanup()
    {
        m_sound.reset();
        m_clock.reset();
    }

    void anotherWorkstationsChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("listed");   // this workstation's lists after one tick
        QTest::addColumn<QStringList>("rung");     // the windows of the minute 10.32

        QTest::newRow("inserted for everyone")
            << insertDeadline({"Nuova", "10.32", "tutti", nullptr, ""}) << QStringList{"Nuova", "Vecchia"}
            << QStringList{"Nuova"};
        QTest::newRow("inserted for this workstation")
            << insertDeadline({"Mia", "10.32", "10.0.0.1", nullptr, ""}) << QStringList{"Mia", "Vecchia"}
            << QStringList{"Mia"};
        QTest::newRow("inserted for another workstation")
            << insertDeadline({"Altrui", "10.32", "10.0.0.2", nullptr, ""}) << QStringList{"Vecchia"} << QStringList{};
        QTest::newRow("moved and renamed")
            << QStringLiteral("UPDATE scadenze SET scadenza='Spostata', ora='10.32' WHERE scadenza='Vecchia'")
            << QStringList{"Spostata"} << QStringList{"Spostata"};
        QTest::newRow("deleted") << QStringLiteral("DELETE FROM scadenze WHERE scadenza='Vecchia'") << QStringList{}
                                 << QStringList{};
    }

    // Two workstations on one database through the server: what the second
    // one changes is in the first one's lists at its next tick, and rings
    // in its minute.
    void anotherWorkstationsChange()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, rung);
        VELMORA_SERVER_OR_SKIP(host);
        test::TempDatabase db;
        db.exec({insertDeadline({"Vecchia", "10.40", "tutti", nullptr, ""})});
        db.shareWithServer();
        const QString connection = host + QLatin1Char(':') + db.file();
        test::ScanStation here(db, thisPc, connection);
        openPageLists(*here.dm);
        here.scan.tick(at(30));
        here.scan.tick(at(31));
        const int rereads = here.rereads;

        const auto other = db.connect(otherPc, connection);
        other->run(change);
        m_clock->set(at(32).addMSecs(50));
        here.scan.tick(at(32));
        QCOMPARE(here.rereads, rereads + 1);
        QCOMPARE(texts(here.dm->t_sca), listed);
        QCOMPARE(texts(here.dm->t_sca_gg), listed);
        QCOMPARE(texts(here.dm->t_sca_timer), listed);
        QCOMPARE(here.texts(), rung);
    }

    // A minute in which nothing changed costs the minute's own query and one
    // read of the counter: no list is read again. Holding a row to edit it
    // changes nothing.
    void quietMinute()
    {
        test::TempDatabase db;
        db.exec({insertDeadline({"Vecchia", "10.40", "tutti", nullptr, ""})});
        test::ScanStation here(db, thisPc);
        openPageLists(*here.dm);
        // The first look reads the lists, and so does the look after any move.
        here.scan.tick(at(30));
        here.scan.tick(at(31));
        QCOMPARE(here.rereads, 2);

        const auto other = db.connect(otherPc);
        QVERIFY(other->blocca(QStringLiteral("UPDATE scadenze SET id=id WHERE ID="), 1));
        const qint64 before = here.dm->statements();
        here.scan.tick(at(32));
        here.scan.tick(at(33));
        QCOMPARE(here.dm->statements() - before, 4);
        QCOMPARE(here.rereads, 2);

        // A change is read at the next tick and, in case it was not committed
        // yet when the counter moved, at the one after; then quiet again.
        other->sblocca(QStringLiteral("1"));
        other->run(QStringLiteral("UPDATE scadenze SET scadenza='Cambiata' WHERE id=1"));
        here.scan.tick(at(34));
        QCOMPARE(texts(here.dm->t_sca), QStringList{"Cambiata"});
        here.scan.tick(at(35));
        here.scan.tick(at(36));
        QCOMPARE(here.rereads, 4);
    }

    // A database whose upgrade could not make the counter yet: the lists
    // are read every minute, as before it.
    void withoutTheCounter()
    {
        test::TempDatabase db;
        test::ScanStation here(db, thisPc);
        here.dm->run(test::withoutRevisions());
        here.dm->run(QStringList{QStringLiteral("DROP TRIGGER scadenze_modifiche"),
                                 QStringLiteral("DROP SEQUENCE gen_scadenze_modifiche")});
        for (int minute = 30; minute < 34; ++minute)
            here.scan.tick(at(minute));
        QCOMPARE(here.rereads, 4);
        db.exec({insertDeadline({"Nuova", "10.40", "tutti", nullptr, ""})});
        here.scan.tick(at(34));
        QCOMPARE(texts(here.dm->t_sca_timer), QStringList{"Nuova"});
    }

    // Read again under the user's eyes, each list stays on the deadline it
    // stood on (the editor works on the general list's current row).
    void listsKeepTheirRow()
    {
        test::TempDatabase db;
        db.exec({insertDeadline({"Prima", "09.00", "tutti", nullptr, ""}),
                 insertDeadline({"Seconda", "11.00", "tutti", nullptr, ""})});
        test::ScanStation here(db, thisPc);
        openPageLists(*here.dm);
        here.scan.tick(at(30));
        QVERIFY(here.dm->t_sca.locate(QStringLiteral("scadenza"), {QStringLiteral("Seconda")}, false));
        QVERIFY(here.dm->t_sca_gg.locate(QStringLiteral("scadenza"), {QStringLiteral("Seconda")}, false));

        db.exec({insertDeadline({"Nuova", "08.00", "tutti", nullptr, ""})});
        here.scan.tick(at(31));
        QCOMPARE(texts(here.dm->t_sca), (QStringList{"Nuova", "Prima", "Seconda"}));
        QCOMPARE(here.dm->t_sca.value(QStringLiteral("scadenza")).toString(), QStringLiteral("Seconda"));
        QCOMPARE(here.dm->t_sca_gg.value(QStringLiteral("scadenza")).toString(), QStringLiteral("Seconda"));
    }

    // After one workstation changed a deadline, inserted one, deleted one
    // and marked one seen, the other one's next tick reads those rows and
    // the keys of the deleted, not the lists whole: the lists then hold
    // what a fresh read gives, each still on the deadline it stood on.
    void onlyTheChangedRows()
    {
        test::TempDatabase db;
        db.exec(twoHundred());
        test::ScanStation here(db, thisPc);
        openPageLists(*here.dm);
        here.scan.tick(at(30));
        here.scan.tick(at(31));
        QVERIFY(here.dm->t_sca.locate(QStringLiteral("scadenza"), {QStringLiteral("Scadenza 150")}, false));
        QVERIFY(here.dm->t_sca_gg.locate(QStringLiteral("scadenza"), {QStringLiteral("Scadenza 150")}, false));

        const auto other = db.connect(otherPc);
        other->run({QStringLiteral("UPDATE scadenze SET ora='11.30', scadenza='Spostata' WHERE scadenza='Scadenza 180'"),
                    QStringLiteral("DELETE FROM scadenze WHERE scadenza='Scadenza 10'"),
                    insertDeadline({"Nuova", "11.45", "tutti", nullptr, ""}),
                    QStringLiteral("UPDATE scadenze SET data='12/11/2026' WHERE scadenza='Scadenza 20'"),
                    QStringLiteral("UPDATE scadenze SET letto='S' WHERE scadenza='Scadenza 30'")});
        for (int minute = 32; minute <= 34; ++minute) {
            const qint64 before = here.dm->rowsRead();
            here.scan.tick(at(minute));
            const qint64 read = here.dm->rowsRead() - before;
            QVERIFY2(read < 20, qPrintable(QStringLiteral("%1 rows read at 10.%2").arg(read).arg(minute)));
            for (const fb::ResultSet *list : {&here.dm->t_sca, &here.dm->t_sca_gg, &here.dm->t_sca_timer})
                QCOMPARE(rowsOf(*list), freshRowsOf(db, *list));
            QCOMPARE(here.dm->t_sca.value(QStringLiteral("scadenza")).toString(), QStringLiteral("Scadenza 150"));
            QCOMPARE(here.dm->t_sca_gg.value(QStringLiteral("scadenza")).toString(), QStringLiteral("Scadenza 150"));
        }
        QCOMPARE(here.dm->t_sca.rowCount(), 200);
        QCOMPARE(here.dm->t_sca_gg.rowCount(), 199);
        QCOMPARE(here.rereads, 4);
    }

    // A list whose statement cannot be narrowed to the rows changed (here
    // ordered by key): that one is read again whole, the others take only
    // the rows changed.
    void aListItCannotNarrow()
    {
        test::TempDatabase db;
        db.exec(twoHundred());
        test::ScanStation here(db, thisPc);
        openPageLists(*here.dm);
        here.dm->open(here.dm->t_sca_gg, QStringLiteral("select data, ora, scadenza, mail, letto, pc, id from scadenze "
                                                        "WHERE pc='tutti' ORDER BY id"));
        here.scan.tick(at(30));
        here.scan.tick(at(31));
        db.exec({QStringLiteral("UPDATE scadenze SET scadenza='Cambiata' WHERE scadenza='Scadenza 5'")});
        const qint64 before = here.dm->rowsRead();
        here.scan.tick(at(32));
        const qint64 read = here.dm->rowsRead() - before;
        QVERIFY2(read >= 200 && read < 220, qPrintable(QString::number(read)));
        QCOMPARE(rowsOf(here.dm->t_sca_gg), freshRowsOf(db, here.dm->t_sca_gg));
        QCOMPARE(rowsOf(here.dm->t_sca), freshRowsOf(db, here.dm->t_sca));
    }

    void readWholeWhenUnknown_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("connected again (a restore meanwhile, say)") << QStringLiteral("reconnect");
        QTest::newRow("a database that keeps no revisions yet") << QStringLiteral("older");
    }
    // What changed cannot be known: the lists are read whole.
    void readWholeWhenUnknown()
    {
        QFETCH(QString, why);
        test::TempDatabase db;
        db.exec(twoHundred());
        test::ScanStation here(db, thisPc);
        // As a database whose upgrade a table in use put off.
        if (why == QLatin1String("older"))
            here.dm->run(test::withoutRevisions());
        openPageLists(*here.dm);
        here.scan.tick(at(30));
        here.scan.tick(at(31));
        db.exec({QStringLiteral("UPDATE scadenze SET scadenza='Cambiata' WHERE scadenza='Scadenza 0'")});
        if (why == QLatin1String("reconnect")) {
            here.dm->disconnect();
            here.dm->connect();
        }
        const qint64 before = here.dm->rowsRead();
        here.scan.tick(at(32));
        QVERIFY(here.dm->rowsRead() - before >= 400);
        QCOMPARE(here.dm->t_sca.value(0, 2).toString(), QStringLiteral("Cambiata"));
        QCOMPARE(rowsOf(here.dm->t_sca_gg), freshRowsOf(db, here.dm->t_sca_gg));
    }
};

QTEST_MAIN(TestScanChanges)
#include "test_scan_changes.moc"
