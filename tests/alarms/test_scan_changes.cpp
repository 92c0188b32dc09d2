// The minute asks only for its own deadlines; the lists that show deadlines
// follow what any workstation changed, and are not read again otherwise.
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
};

QTEST_MAIN(TestScanChanges)
#include "test_scan_changes.moc"
