// Each workstation's own seen mark for the deadlines of everyone: two
// workstations (two data modules, two keys) on one database through the
// Firebird server on loopback, and an older copy that knows only letto.
#include "RecordingSound.h"
#include "ScanFixture.h"
#include "ScriptedDialogs.h"
#include "Servers.h"
#include "SettableClock.h"
#include "alarms/AlarmStatements.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

using namespace velmora;
using test::insertDeadline;

namespace {

const QString thisPc = QStringLiteral("10.0.0.1");
const QString otherPc = QStringLiteral("10.0.0.2");
const QDateTime standing(QDate(2026, 12, 10), QTime(10, 30, 20));
const QString markQuestion = QStringLiteral("question: Impostare scadenze come già lette?\n"
                                            "P.S. se non vengono impostate come già lette questo messaggio si "
                                            "presenterà ad ogni ingresso al programma.");

} // namespace

class TestSeenMarks : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDatabase> m_db;
    std::unique_ptr<test::SettableClock> m_clock;
    std::unique_ptr<test::RecordingSound> m_sound;
    QString m_connection;

    // "scadenza|letto" of the workstation's general list, as its grid and
    // the printed list show it.
    static QStringList generalList(Tdm &dm)
    {
        dm.open(dm.t_sca, sql::generalList(dm));
        QStringList out;
        for (int r = 0; r < dm.t_sca.rowCount(); ++r)
            out << dm.t_sca.value(r, 2).toString() + QLatin1Char('|') + dm.t_sca.value(r, 4).toString();
        return out;
    }

    // The past unseen deadlines the workstation would be asked about.
    static QStringList pastUnseen(Tdm &dm)
    {
        dm.open(dm.t_sca, sql::pastUnseen(dm, standing));
        return dm.t_sca.texts(QStringLiteral("scadenza"));
    }

    QStringList marks() const
    {
        return test::tableOf(*m_db,
                             QStringLiteral("select s.scadenza, v.pc from scadenze_viste v join scadenze s on "
                                            "s.id = v.id_scadenza order by s.scadenza, v.pc"),
                             m_connection);
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<test::SettableClock>(standing);
        m_sound = std::make_unique<test::RecordingSound>();
        m_db = std::make_unique<test::TempDatabase>();
        m_db->exec({insertDeadline({"Collegio", "16.00", "tutti", nullptr, ""}, "12/09/2026"),
                    insertDeadline({"Mia", "17.00", "10.0.0.1", nullptr, ""}, "12/09/2026"),
                    insertDeadline({"Riunione", "09.00", "tutti", nullptr, ""}),
                    insertDeadline({"Domani", "09.00", "tutti", nullptr, ""}, "12/11/2026")});
        m_connection = m_db->throughServer();
        if (m_connection.isEmpty() && qEnvironmentVariableIsSet("VELMORA_FBSERVER"))
            QFAIL("the test script started a server, but none answers");
    }
    void cleanup()
    {
        m_db.reset();
        m_sound.reset();
        m_clock.reset();
    }

    // One workstation marks the past deadlines seen from its start-up list;
    // the other, switched on later, still lists the deadlines of everyone
    // and shows them unseen, while letto is set for older copies.
    void markedOnOneListedAtTheOther()
    {
        if (m_connection.isEmpty())
            QSKIP("no Firebird server on loopback");
        test::ScriptedDialogs dialogs;
        test::ScanStation a(*m_db, thisPc, m_connection);
        a.scan.startupCheck();
        QCOMPARE(a.texts(), QStringList{QStringLiteral("- Collegio  DATA: 09/12/2026  ORA: 16.00\n"
                                                       "- Mia  DATA: 09/12/2026  ORA: 17.00\n"
                                                       "- Riunione  DATA: 10/12/2026  ORA: 09.00")});
        dialogs.yes();
        a.windows.first()->sbt_lettii->click();
        QCOMPARE(dialogs.texts(), QStringList{markQuestion});
        QCOMPARE(marks(), (QStringList{QStringLiteral("Collegio|10.0.0.1"), QStringLiteral("Riunione|10.0.0.1")}));
        QCOMPARE(test::tableOf(*m_db, QStringLiteral("select scadenza, letto from scadenze order by id"), m_connection),
                 (QStringList{"Collegio|S", "Mia|S", "Riunione|S", "Domani|"}));
        QCOMPARE(generalList(*a.dm), (QStringList{"Collegio|S", "Mia|S", "Riunione|S", "Domani|"}));
        QCOMPARE(pastUnseen(*a.dm), QStringList{});

        test::ScanStation b(*m_db, otherPc, m_connection);
        b.scan.startupCheck();
        QCOMPARE(b.texts(), QStringList{QStringLiteral("- Collegio  DATA: 09/12/2026  ORA: 16.00\n"
                                                       "- Riunione  DATA: 10/12/2026  ORA: 09.00")});
        QCOMPARE(generalList(*b.dm), (QStringList{"Collegio|", "Riunione|", "Domani|"}));
        QCOMPARE(pastUnseen(*b.dm), (QStringList{"Collegio", "Riunione"}));

        // Seen from an alarm window of the other: its own mark too.
        const AlarmDeadline riunione{
            test::tableOf(*m_db, QStringLiteral("select id from scadenze where scadenza='Riunione'"), m_connection).first(),
            QStringLiteral("10/12/2026"), QStringLiteral("09.00"), QStringLiteral("Riunione"), QStringLiteral("tutti")};
        b.dm->run(alarm::markSeen(*b.dm, riunione));
        QCOMPARE(marks(), (QStringList{"Collegio|10.0.0.1", "Riunione|10.0.0.1", "Riunione|10.0.0.2"}));
        QCOMPARE(pastUnseen(*b.dm), QStringList{QStringLiteral("Collegio")});
        VERIFY_DIALOGS_DONE(dialogs);
    }

    // What older copies do to a deadline of everyone: marking it seen sets
    // letto alone, which hides it from no workstation of this version;
    // changing it, postponing it or deleting it drops every mark.
    void olderCopies()
    {
        if (m_connection.isEmpty())
            QSKIP("no Firebird server on loopback");
        test::ScanStation a(*m_db, thisPc, m_connection);
        test::ScanStation b(*m_db, otherPc, m_connection);
        a.dm->run(sql::markPastSeen(*a.dm, standing));
        b.dm->run(sql::markPastSeen(*b.dm, standing));
        QCOMPARE(marks().size(), 4);

        // An older copy marks tomorrow's deadline seen: still unseen here.
        a.dm->run(QStringLiteral("UPDATE scadenze SET letto='S' WHERE scadenza='Domani'"));
        QCOMPARE(generalList(*a.dm).last(), QStringLiteral("Domani|"));

        // Changed (letto back to null, as the editor and the snooze write it): unseen for everyone.
        a.dm->run(QStringLiteral("UPDATE scadenze SET ora='11.00', letto=null WHERE scadenza='Riunione'"));
        QCOMPARE(marks(), (QStringList{"Collegio|10.0.0.1", "Collegio|10.0.0.2"}));
        QCOMPARE(pastUnseen(*b.dm), QStringList{});
        m_clock->set(standing.addSecs(3600));
        b.dm->open(b.dm->t_sca, sql::pastUnseen(*b.dm, m_clock->now()));
        QCOMPARE(b.dm->t_sca.texts(QStringLiteral("scadenza")), QStringList{QStringLiteral("Riunione")});

        // Deleted, by a purge or by hand: its marks go with it.
        a.dm->run(QStringLiteral("DELETE FROM scadenze WHERE scadenza='Collegio'"));
        QCOMPARE(marks(), QStringList{});
        QCOMPARE(test::tableOf(*m_db, QStringLiteral("select count(*) from scadenze_viste"), m_connection),
                 QStringList{QStringLiteral("0")});
    }
};

QTEST_MAIN(TestSeenMarks)
#include "test_seen_marks.moc"
