// Alarm windows answered where a deadline of everyone rings on two
// workstations at once: two data modules with two keys on one database
// through the Firebird server on loopback, each with its scan, its alarm
// windows and its deadline page. An answer changes only what it means to
// change and only while the row is still what the window shows; the
// workstation's own editor never refuses its own alarm; a list replaced
// while its question is open is not destroyed under it; the lists show the
// marks this workstation just set.
#include "BoxWatch.h"
#include "RecordingSound.h"
#include "AlarmDesk.h"
#include "ScanFixture.h"
#include "Script.h"
#include "Servers.h"
#include "SettableClock.h"
#include "alarms/SnoozePanel.h"
#include "deadlines/DeadlineEditor.h"
#include "deadlines/DeadlinePage.h"
#include "widgets/MaskedDateEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace velmora;
using velmora::test::Desk;
using velmora::test::answer;
using velmora::test::gone;
using velmora::test::texts;
using velmora::test::lockDeadline;

namespace {

const QString thisPc = QStringLiteral("10.0.0.1");
const QString otherPc = QStringLiteral("10.0.0.2");
const QDate today(2026, 12, 10);
const QString deleteQuestion = QStringLiteral("question: Eliminare Scadenza?");
const QString deletedMeanwhile = QStringLiteral("warning: Scadenza eliminata da altro utente... operazione non consentita!!");
const QString pastQuestion = QStringLiteral("question: Impostare scadenze come già lette?\n"
                                            "P.S. se non vengono impostate come già lette questo messaggio si presenterà ad ogni ingresso al programma.");
const QString keptOpen = QStringLiteral("L'avviso resta aperto: riprovare quando la scadenza sarà libera.");

// What the warning says when the row changed: what it says now.
QString changedMeanwhile(const QString &now)
{
    return QStringLiteral("warning: Scadenza modificata da altro utente mentre l'avviso era aperto... operazione non "
                          "effettuata!\nOra risulta: ")
           + now;
}

QDateTime at(int hour, int minute, int second = 0)
{
    return QDateTime(today, QTime(hour, minute, second));
}

} // namespace

class TestAlarmAnswers : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDatabase> m_db;
    std::unique_ptr<test::SettableClock> m_clock;
    std::unique_ptr<test::RecordingSound> m_sound;
    QString m_connection;

    // The rows of scadenze as "scadenza|data|ora|pc|letto".
    QStringList rows() const
    {
        return test::tableOf(*m_db, QStringLiteral("select scadenza, data, ora, pc, letto from scadenze order by id"),
                             m_connection);
    }

    // The workstations whose own seen mark the deadlines carry.
    QStringList marks() const
    {
        return test::tableOf(*m_db, QStringLiteral("select pc from scadenze_viste order by pc"), m_connection);
    }

    QString idOf(const QString &text) const
    {
        return test::tableOf(*m_db, QStringLiteral("select id from scadenze where scadenza='") + text + QLatin1Char('\''),
                             m_connection)
            .value(0);
    }

    // Every row holds the unseen deadline Collegio, for everyone or for
    // this workstation, due at 10.00 today.
    QString collegio(const char *pc)
    {
        m_db->exec({test::insertDeadline({"Collegio", "10.00", pc, nullptr, ""})});
        return idOf(QStringLiteral("Collegio"));
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<test::SettableClock>(at(10, 0, 20));
        m_sound = std::make_unique<test::RecordingSound>();
        m_db = std::make_unique<test::TempDatabase>();
        VELMORA_THROUGH_SERVER_OR_SKIP(*m_db, m_connection);
    }

    void cleanup()
    {
        m_db.reset();
        m_sound.reset();
        m_clock.reset();
    }

    // The deadline of everyone rings on both; the other workstation acts
    // first (from its alarm window, or in its editor), then this one
    // answers from the window it still has open.
    void answeredAfterTheOther_data()
    {
        QTest::addColumn<QString>("first");        // what the other did: seen, snooze, delete, edit
        QTest::addColumn<QString>("action");       // this workstation's answer
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("stored");   // the rows afterwards
        QTest::addColumn<QStringList>("seenBy");   // the workstations' own seen marks
        QTest::addColumn<bool>("ringsAgain");      // on both, at 10.10

        const QString edited = QStringLiteral("\"Collegio docenti\" del 11/12/2026 alle ore 11.00.");
        const QStringList editedRow{QStringLiteral("Collegio docenti|2026-12-11|11.00|tutti|")};
        const QStringList snoozedRow{QStringLiteral("Collegio|2026-12-10|10.10|tutti|")};
        QTest::newRow("seen after a snooze")
            << "snooze" << "seen" << QStringList{"ok"}
            << QStringList{changedMeanwhile(QStringLiteral("\"Collegio\" del 10/12/2026 alle ore 10.10."))}
            << snoozedRow << QStringList{} << true;
        QTest::newRow("snooze after seen") << "seen" << "snooze" << QStringList{} << QStringList{} << snoozedRow
                                           << QStringList{} << true;
        QTest::newRow("seen after seen") << "seen" << "seen" << QStringList{} << QStringList{}
                                         << QStringList{"Collegio|2026-12-10|10.00|tutti|S"}
                                         << QStringList{thisPc, otherPc} << false;
        QTest::newRow("seen after an edit") << "edit" << "seen" << QStringList{"ok"}
                                            << QStringList{changedMeanwhile(edited)} << editedRow << QStringList{} << false;
        QTest::newRow("snooze after an edit") << "edit" << "snooze" << QStringList{"ok"}
                                              << QStringList{changedMeanwhile(edited)} << editedRow << QStringList{} << false;
        QTest::newRow("delete after an edit") << "edit" << "delete" << QStringList{"yes", "ok"}
                                              << QStringList{deleteQuestion, changedMeanwhile(edited)} << editedRow
                                              << QStringList{} << false;
        QTest::newRow("seen after a delete") << "delete" << "seen" << QStringList{"ok"} << QStringList{deletedMeanwhile}
                                             << QStringList{} << QStringList{} << false;
        QTest::newRow("snooze after a delete") << "delete" << "snooze" << QStringList{"ok"} << QStringList{deletedMeanwhile}
                                               << QStringList{} << QStringList{} << false;
        // Gone already: what the user asked for is done.
        QTest::newRow("delete after a delete") << "delete" << "delete" << QStringList{"yes"} << QStringList{deleteQuestion}
                                               << QStringList{} << QStringList{} << false;
    }

    void answeredAfterTheOther()
    {
        QFETCH(QString, first);
        QFETCH(QString, action);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, seenBy);
        QFETCH(bool, ringsAgain);
        const QString id = collegio("tutti");
        Desk a(*m_db, thisPc, m_connection);
        Desk b(*m_db, otherPc, m_connection);
        a.tick(*m_clock, at(10, 0));
        b.tick(*m_clock, at(10, 0));
        QCOMPARE(a.alarmCount(), 1);
        QCOMPARE(b.alarmCount(), 1);
        const QPointer<Tfrm_msg> mine = a.alarm();

        {
            test::ScriptedDialogs d;
            if (first == QLatin1String("edit")) {
                b.select(id);
                b.editor().edt_scad->setText(QStringLiteral("Collegio docenti"));
                b.editor().mke_data_scad->setText(QStringLiteral("11/12/2026"));
                b.editor().edt_ora->setText(QStringLiteral("11"));
                b.editor().edt_min->setText(QStringLiteral("00"));
                d.yes();
                QTest::mouseClick(b.editor().bbt_mod, Qt::LeftButton);
            } else {
                if (first == QLatin1String("delete"))
                    d.yes();
                answer(b.alarm(), first);
            }
            VERIFY_DIALOGS_DONE(d);
        }

        test::ScriptedDialogs d;
        test::script(d, answers);
        QSignalSpy reloaded(mine.data(), &Tfrm_msg::listsReloaded);
        answer(mine, action);
        QCOMPARE(d.texts(), boxes);
        VERIFY_DIALOGS_DONE(d);
        QVERIFY(gone(mine));
        QCOMPARE(reloaded.count(), 1);
        QCOMPARE(rows(), stored);
        QCOMPARE(marks(), seenBy);
        // The lists read again show the row as it is now.
        QCOMPARE(texts(a.dm().t_sca), stored.isEmpty() ? QStringList{} : QStringList{stored.first().section(QLatin1Char('|'), 0, 0)});

        // What was proposed again rings again, on both.
        const int before[] = {a.alarmCount(), b.alarmCount()};
        for (int minute = 1; minute <= 10; ++minute) {
            a.tick(*m_clock, at(10, minute));
            b.tick(*m_clock, at(10, minute));
        }
        QCOMPARE(a.alarmCount() - before[0], ringsAgain ? 1 : 0);
        QCOMPARE(b.alarmCount() - before[1], ringsAgain ? 1 : 0);
        if (ringsAgain)
            QCOMPARE(a.alarm()->lbl_ora_msg->text(), QStringLiteral("10.10"));
    }

    // The deadline rings while this workstation holds it in its own
    // editor: the answer goes through, the editor lets the row go and
    // empties its fields, and nothing is refused.
    void ownEditorLock_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("seen") << "seen" << QStringList{} << QStringList{}
                              << QStringList{"Collegio|2026-12-10|10.00|10.0.0.1|S"};
        QTest::newRow("snooze") << "snooze" << QStringList{} << QStringList{}
                                << QStringList{"Collegio|2026-12-10|10.10|10.0.0.1|"};
        QTest::newRow("delete") << "delete" << QStringList{"yes"} << QStringList{deleteQuestion} << QStringList{};
    }

    void ownEditorLock()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, stored);
        const QString id = collegio("10.0.0.1");
        Desk a(*m_db, thisPc, m_connection);
        a.select(id);
        QCOMPARE(a.editor().edt_scad->text(), QStringLiteral("Collegio"));
        a.tick(*m_clock, at(10, 0));
        const QPointer<Tfrm_msg> w = a.alarm();

        test::ScriptedDialogs d;
        test::script(d, answers);
        answer(w, action);
        QCOMPARE(d.texts(), boxes);
        VERIFY_DIALOGS_DONE(d);
        QVERIFY(gone(w));
        QCOMPARE(rows(), stored);
        QVERIFY(!a.dm().tr_blocca.active());
        QVERIFY(a.editor().edt_scad->text().isEmpty());
        QVERIFY(a.editor().lbl_id_scadenza->text().isEmpty());
        QVERIFY(a.editor().bbt_ins->isEnabled());
        QVERIFY(!a.editor().bbt_mod->isEnabled());
    }

    // Another workstation holds the deadline in its editor: the answer is
    // refused, saying who holds it when the directory knows; the window
    // stays open and the answer goes through once the other lets it go.
    void otherEditorLock_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("known");           // the holder is in the directory
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("stored");   // once answered again
        const QString byAnna = QStringLiteral("La scadenza è aperta in modifica da Bianchi Anna (PC 10.0.0.2).\n") + keptOpen;
        const QString byPc = QStringLiteral("La scadenza è aperta in modifica sul PC 10.0.0.2.\n") + keptOpen;
        QTest::newRow("seen") << "seen" << true << QStringList{"ok"}
                              << QStringList{QStringLiteral("error: Probabile record bloccato da altro utente!\n") + byAnna}
                              << QStringList{"Collegio|2026-12-10|10.00|tutti|S"};
        QTest::newRow("snooze") << "snooze" << true << QStringList{"ok"}
                                << QStringList{QStringLiteral("error: Probabile record bloccato da altro utente!!\n") + byAnna}
                                << QStringList{"Collegio|2026-12-10|10.10|tutti|"};
        QTest::newRow("delete") << "delete" << true << QStringList{"yes", "ok", "yes"}
                                << QStringList{deleteQuestion,
                                               QStringLiteral("error: Scadenza già eliminata o bloccata da un altro utente!\n") + byAnna,
                                               deleteQuestion}
                                << QStringList{};
        QTest::newRow("seen, holder not in the directory")
            << "seen" << false << QStringList{"ok"}
            << QStringList{QStringLiteral("error: Probabile record bloccato da altro utente!\n") + byPc}
            << QStringList{"Collegio|2026-12-10|10.00|tutti|S"};
    }

    void otherEditorLock()
    {
        QFETCH(QString, action);
        QFETCH(bool, known);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, stored);
        m_db->exec({QStringLiteral("INSERT INTO client (utente, pc) VALUES ('Rossi Maria', '10.0.0.1')")});
        if (known)
            m_db->exec({QStringLiteral("INSERT INTO client (utente, pc) VALUES ('Bianchi Anna', '10.0.0.2')")});
        const QString id = collegio("tutti");
        Desk a(*m_db, thisPc, m_connection);
        Desk b(*m_db, otherPc, m_connection);
        b.select(id);
        a.tick(*m_clock, at(10, 0));
        const QPointer<Tfrm_msg> w = a.alarm();
        const QStringList before = rows();

        test::ScriptedDialogs d;
        test::script(d, answers);
        answer(w, action);
        QVERIFY(!gone(w));
        QVERIFY(w->isVisible());
        QCOMPARE(rows(), before);

        QTest::mouseClick(b.editor().bbt_pul_scad, Qt::LeftButton);
        answer(w, action);
        QCOMPARE(d.texts(), boxes);
        VERIFY_DIALOGS_DONE(d);
        QVERIFY(gone(w));
        QCOMPARE(rows(), stored);
    }

    // The list of past deadlines is asking whether to mark them when a
    // jump of the clock brings a new list: the window asking is not
    // destroyed under its question; its answer is carried out, then it
    // goes, and the new list stays.
    void pastListReplacedWhileAsked()
    {
        m_db->exec({test::insertDeadline({"Scrutini", "09.00", "10.0.0.1", nullptr, ""}, "12/09/2026"),
                    test::insertDeadline({"Collegio", "10.05", "tutti", nullptr, ""})});
        Desk a(*m_db, thisPc, m_connection);
        a.station.scan.startupCheck();
        QCOMPARE(a.station.texts(), QStringList{QStringLiteral("- Scrutini  DATA: 09/12/2026  ORA: 09.00")});
        const QPointer<Tfrm_msg> asking = a.alarm();

        test::BoxWatch d;
        d.yes();
        bool survived = false;
        d.whileAsked = [&] {
            a.tick(*m_clock, at(10, 10));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            survived = !asking.isNull();
        };
        QTest::mouseClick(asking->sbt_lettii, Qt::LeftButton);
        QVERIFY(survived);
        QCOMPARE(d.texts(), QStringList{pastQuestion});
        VERIFY_DIALOGS_DONE(d);
        QVERIFY(gone(asking));
        QCOMPARE(a.alarmCount(), 2);
        QVERIFY(a.alarm()->isVisible());
        QCOMPARE(a.alarm()->memo_scad_msg->toPlainText(), QStringLiteral("- Scrutini  DATA: 09/12/2026  ORA: 09.00\n"
                                                                         "- Collegio  DATA: 10/12/2026  ORA: 10.05"));
        QCOMPARE(rows(), (QStringList{"Scrutini|2026-12-09|09.00|10.0.0.1|S", "Collegio|2026-12-10|10.05|tutti|S"}));
        QCOMPARE(marks(), QStringList{thisPc});
    }

    // The other workstation had marked the deadline of everyone seen, so
    // OK on this one's list changes only this workstation's own mark: its
    // lists show the deadline seen all the same.
    void pastOkShowsOwnMarks()
    {
        m_db->exec({test::insertDeadline({"Collegio", "09.00", "tutti", nullptr, ""}, "12/09/2026")});
        Desk b(*m_db, otherPc, m_connection);
        b.dm().run(sql::markPastSeen(b.dm(), m_clock->now()));
        Desk a(*m_db, thisPc, m_connection);
        a.station.scan.startupCheck();
        a.page.load();
        QCOMPARE(a.dm().t_sca.value(0, a.dm().t_sca.columnIndex(QStringLiteral("letto"))).toString(), QString());
        const QPointer<Tfrm_msg> list = a.alarm();

        test::ScriptedDialogs d;
        d.yes();
        QSignalSpy reloaded(list.data(), &Tfrm_msg::listsReloaded);
        QTest::mouseClick(list->sbt_lettii, Qt::LeftButton);
        VERIFY_DIALOGS_DONE(d);
        QVERIFY(gone(list));
        QCOMPARE(marks(), (QStringList{thisPc, otherPc}));
        QCOMPARE(reloaded.count(), 1);
        for (const fb::ResultSet *set : {&a.dm().t_sca, &a.dm().t_sca_gg, &a.dm().t_sca_timer})
            QVERIFY(!set->isOpen() || set->rowCount() == 0
                    || set->value(0, set->columnIndex(QStringLiteral("letto"))).toString() == QLatin1String("S"));
        QCOMPARE(a.dm().t_sca.value(0, a.dm().t_sca.columnIndex(QStringLiteral("letto"))).toString(), QStringLiteral("S"));
    }
};

QTEST_MAIN(TestAlarmAnswers)
#include "test_alarm_answers.moc"
