// The log of the alarms shown: a row each time a workstation shows a
// deadline (in its minute, among skipped minutes, in the list at start),
// with its user and how, and the answer given in the window. Two data
// modules with two keys on one database through the Firebird server on
// loopback, real alarm windows offscreen.
#include "AlarmDesk.h"
#include "RecordingSound.h"
#include "ScanFixture.h"
#include "Script.h"
#include "ScriptedDialogs.h"
#include "Servers.h"
#include "SettableClock.h"
#include "TcpProxy.h"
#include "alarms/AlarmLogPage.h"
#include "widgets/DataGrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace velmora;
using velmora::test::Desk;

namespace {

const QString thisPc = QStringLiteral("10.0.0.1");
const QString otherPc = QStringLiteral("10.0.0.2");
const QDate today(2026, 12, 10);

QDateTime at(int hour, int minute, int second = 0)
{
    return QDateTime(today, QTime(hour, minute, second));
}

// The sound seam that cuts the relay as the alarm sounds: the minute's
// deadlines were read, the log's row cannot be written.
class CuttingSound : public test::RecordingSound {
public:
    explicit CuttingSound(test::TcpProxy &proxy) : m_proxy(proxy) {}
    void play(const QString &file) override
    {
        test::RecordingSound::play(file);
        m_proxy.cut();
    }

private:
    test::TcpProxy &m_proxy;
};

} // namespace

class TestAlarmLog : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDatabase> m_db;
    std::unique_ptr<test::SettableClock> m_clock;
    std::unique_ptr<test::RecordingSound> m_sound;
    QString m_connection;

    // The log as "scadenza|data|ora|pc|utente|mostrato|modo|risposta|risposta_ora", in the order written.
    QStringList log() const
    {
        return test::tableOf(*m_db,
                             QStringLiteral("select scadenza, data, ora, pc, utente, mostrato, modo, risposta, "
                                            "risposta_ora from avvisi order by id"),
                             m_connection);
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<test::SettableClock>(at(10, 0, 20));
        m_sound = std::make_unique<test::RecordingSound>();
        m_db = std::make_unique<test::TempDatabase>();
        VELMORA_THROUGH_SERVER_OR_SKIP(*m_db, m_connection);
        // This workstation is Anna's in the directory; the other is nobody's.
        m_db->exec({QStringLiteral("INSERT INTO client (utente, pc) VALUES ('Anna', '10.0.0.1')")});
    }

    void cleanup()
    {
        m_db.reset();
        m_sound.reset();
        m_clock.reset();
    }

    // A deadline of everyone rings on both workstations at 10.00; this one
    // answers a minute later, the other never does and ends with its
    // window still open.
    void answered_data()
    {
        QTest::addColumn<QString>("otherFirst");   // what the other did first: "", "delete"
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<QString>("answer");       // in this workstation's row, with its moment

        QTest::newRow("seen") << "" << "seen" << QStringList{} << "visionato";
        QTest::newRow("snooze") << "" << "snooze" << QStringList{} << "riproposto al 10/12/2026 10.11";
        QTest::newRow("delete") << "" << "delete" << QStringList{"yes"} << "eliminato";
        QTest::newRow("delete refused") << "" << "delete" << QStringList{"no"} << "";
        QTest::newRow("ignore") << "" << "ignore" << QStringList{} << "ignorato";
        QTest::newRow("seen once deleted elsewhere") << "delete" << "seen" << QStringList{"ok"} << "chiuso senza risposta";
        QTest::newRow("delete once deleted elsewhere") << "delete" << "delete" << QStringList{"yes"} << "eliminato";
    }

    void answered()
    {
        QFETCH(QString, otherFirst);
        QFETCH(QString, action);
        QFETCH(QStringList, dialogs);
        QFETCH(QString, answer);
        m_db->exec({test::insertDeadline({"Collegio", "10.00", "tutti", nullptr, ""})});
        const QString shown = QStringLiteral("Collegio|2026-12-10|10.00|");
        {
            Desk b(*m_db, otherPc, m_connection);
            {
                Desk a(*m_db, thisPc, m_connection);
                a.tick(*m_clock, at(10, 0));
                m_clock->set(at(10, 0, 40));
                b.station.scan.tick(at(10, 0));
                QCOMPARE(log(), (QStringList{shown + "10.0.0.1|Anna|2026-12-10T10:00:20.000|nel suo minuto||",
                                             shown + "10.0.0.2||2026-12-10T10:00:40.000|nel suo minuto||"}));
                if (!otherFirst.isEmpty()) {
                    test::ScriptedDialogs d;
                    d.yes();
                    test::answer(b.alarm(), otherFirst);
                    VERIFY_DIALOGS_DONE(d);
                }
                m_clock->set(at(10, 1));
                test::ScriptedDialogs d;
                test::script(d, dialogs);
                test::answer(a.alarm(), action);
                VERIFY_DIALOGS_DONE(d);
                const QString other = shown + "10.0.0.2||2026-12-10T10:00:40.000|nel suo minuto|"
                                      + (otherFirst.isEmpty() ? "|" : "eliminato|2026-12-10T10:00:40.000");
                QCOMPARE(log(), (QStringList{shown + "10.0.0.1|Anna|2026-12-10T10:00:20.000|nel suo minuto|" + answer
                                                 + (answer.isEmpty() ? "|" : "|2026-12-10T10:01:00.000"),
                                             other}));
                m_clock->set(at(10, 2));
            }
            // The program ends with the window on screen: not answered.
            if (answer.isEmpty())
                QCOMPARE(log().first(),
                         shown + "10.0.0.1|Anna|2026-12-10T10:00:20.000|nel suo minuto|chiuso senza risposta|"
                                 "2026-12-10T10:02:00.000");
        }
        if (otherFirst.isEmpty())
            QCOMPARE(log().last(), shown + "10.0.0.2||2026-12-10T10:00:40.000|nel suo minuto|chiuso senza risposta|"
                                           "2026-12-10T10:02:00.000");
    }

    // The list at start, then a list of skipped minutes in its place, then
    // a deadline in its minute; the list answered with its OK. A deadline
    // of the other workstation is never in this one's log.
    void ways_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("answer");
        QTest::newRow("marked seen") << "yes" << "visionato";
        QTest::newRow("not marked") << "no" << "ignorato";
    }

    void ways()
    {
        QFETCH(QString, reply);
        QFETCH(QString, answer);
        m_db->exec({test::insertDeadline({"Prima", "09.00", "tutti", nullptr, ""}),
                    test::insertDeadline({"Saltata", "10.02", "10.0.0.1", nullptr, ""}),
                    test::insertDeadline({"Altrui", "10.02", "10.0.0.2", nullptr, ""}),
                    test::insertDeadline({"Puntuale", "10.05", "tutti", nullptr, ""})});
        Desk a(*m_db, thisPc, m_connection);
        a.station.scan.startupCheck();
        m_clock->set(at(10, 4, 10));
        a.station.scan.tick(at(10, 4));
        QCOMPARE(a.alarmCount(), 2);
        a.tick(*m_clock, at(10, 5));
        QCOMPARE(a.alarmCount(), 3);
        m_clock->set(at(10, 6));
        test::ScriptedDialogs d;
        test::script(d, {reply});
        QTest::mouseClick(a.station.windows[1]->sbt_lettii, Qt::LeftButton);
        VERIFY_DIALOGS_DONE(d);
        const QString answered = QStringLiteral("|") + answer + QStringLiteral("|2026-12-10T10:06:00.000");
        QCOMPARE(log(), (QStringList{
                            "Prima|2026-12-10|09.00|10.0.0.1|Anna|2026-12-10T10:00:20.000|all'avvio|chiuso senza "
                            "risposta|2026-12-10T10:04:10.000",
                            "Saltata|2026-12-10|10.02|10.0.0.1|Anna|2026-12-10T10:04:10.000|minuti saltati" + answered,
                            "Prima|2026-12-10|09.00|10.0.0.1|Anna|2026-12-10T10:04:10.000|all'avvio" + answered,
                            "Puntuale|2026-12-10|10.05|10.0.0.1|Anna|2026-12-10T10:05:20.000|nel suo minuto||"}));
    }

    // A list at start of many deadlines with long texts, accents and
    // quotes: every one logged, and the one answer reaches them all.
    void longList()
    {
        m_db->exec({QStringLiteral(
            "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 600) DO BEGIN "
            "INSERT INTO scadenze (data, ora, scadenza, pc) VALUES (dateadd(-1 - :i / 100 day to date '2026-12-10'), "
            "lpad(mod(:i, 100), 2, '0') || '.00', :i || ' ' || rpad('l''è', 240, 'àè'), 'tutti'); i = i + 1; END END")});
        Desk a(*m_db, thisPc, m_connection);
        a.station.scan.startupCheck();
        QCOMPARE(a.dm().alarmLog.waiting(), 0);
        const auto count = [this](const char *where) {
            return test::tableOf(*m_db, QStringLiteral("select count(*) from avvisi where ") + QLatin1String(where),
                                 m_connection)
                .value(0);
        };
        QCOMPARE(count("modo = 'all''avvio' and risposta is null and scadenza = "
                       "(select s.scadenza from scadenze s where s.id = avvisi.id_scadenza)"),
                 QStringLiteral("600"));
        test::ScriptedDialogs d;
        d.yes();
        QTest::mouseClick(a.alarm()->sbt_lettii, Qt::LeftButton);
        VERIFY_DIALOGS_DONE(d);
        QCOMPARE(count("risposta = 'visionato'"), QStringLiteral("600"));
    }

    // The database goes away as the alarm sounds: the window opens all the
    // same, its row and its answer wait, and go once connected again.
    void writtenLater()
    {
        test::TcpProxy proxy(3050);
        const QString viaProxy =
            QStringLiteral("%1/%2:%3").arg(QLatin1String(test::listenHost)).arg(proxy.port()).arg(m_db->file());
        m_db->exec({test::insertDeadline({"Collegio", "10.00", "tutti", nullptr, ""})});
        test::ScanStation a(*m_db, thisPc, viaProxy);
        m_sound.reset();
        CuttingSound sound(proxy);
        a.scan.tick(at(10, 0));
        QCOMPARE(a.windows.size(), 1);
        QVERIFY(a.windows.first()->isVisible());
        QCOMPARE(a.dm->alarmLog.waiting(), 1);
        m_clock->set(at(10, 1));
        test::answer(a.windows.first(), QStringLiteral("ignore"));
        QCOMPARE(a.dm->alarmLog.waiting(), 1);
        QCOMPARE(log(), QStringList{});

        proxy.restore();
        a.dm->connect();
        a.dm->alarmLog.flush();
        QCOMPARE(a.dm->alarmLog.waiting(), 0);
        QCOMPARE(log(), QStringList{"Collegio|2026-12-10|10.00|10.0.0.1|Anna|2026-12-10T10:00:20.000|nel suo "
                                    "minuto|ignorato|2026-12-10T10:01:00.000"});
        // Written once: a later flush writes nothing again.
        a.dm->alarmLog.flush();
        QCOMPARE(log().size(), 1);
    }

    // The page lists the log newest first and finds rows by the
    // deadline's text, by a date (the deadline's or the day shown) and by
    // the workstation's key or user; a date that is none is told.
    void pageSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("pc");
        QTest::addColumn<QStringList>("rows");   // scadenza|POSTAZIONE
        QTest::addColumn<QStringList>("boxes");
        const QStringList all{"Consiglio|10.0.0.2", "Collegio|10.0.0.2", "Collegio|10.0.0.1", "Scrutini|10.0.0.1"};
        QTest::newRow("everything") << "" << "" << "" << all << QStringList{};
        QTest::newRow("text, any case") << "colleg" << "" << "" << QStringList{"Collegio|10.0.0.2", "Collegio|10.0.0.1"}
                                        << QStringList{};
        QTest::newRow("text with a quote") << "l'aula" << "" << "" << QStringList{} << QStringList{};
        QTest::newRow("deadline's date") << "" << "9/12/2026" << "" << QStringList{"Scrutini|10.0.0.1"} << QStringList{};
        QTest::newRow("day shown") << "" << "11/12/2026" << "" << QStringList{"Consiglio|10.0.0.2"} << QStringList{};
        QTest::newRow("workstation") << "" << "" << "10.0.0.2" << QStringList{"Consiglio|10.0.0.2", "Collegio|10.0.0.2"}
                                     << QStringList{};
        QTest::newRow("user") << "" << "" << "anna" << QStringList{"Collegio|10.0.0.1", "Scrutini|10.0.0.1"}
                              << QStringList{};
        QTest::newRow("all three") << "Coll" << "10/12/2026" << "Anna" << QStringList{"Collegio|10.0.0.1"}
                                   << QStringList{};
        QTest::newRow("no date") << "" << "31/02/2026" << "" << all
                                 << QStringList{"warning: La data da cercare non è valida: scriverla come gg/mm/aaaa "
                                                "(per esempio 10/12/2026), oppure lasciarla vuota."};
    }

    void pageSearch()
    {
        QFETCH(QString, text);
        QFETCH(QString, date);
        QFETCH(QString, pc);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, boxes);
        const QString insert = QStringLiteral(
            "INSERT INTO avvisi (chiave, id_scadenza, data, ora, scadenza, pc, utente, mostrato, modo) VALUES ");
        m_db->exec({insert + "('a', 1, '12/09/2026', '08.00', 'Scrutini', '10.0.0.1', 'Anna', '2026-12-09 08:00:10', 'nel suo minuto')",
                    insert + "('b', 2, '12/10/2026', '10.00', 'Collegio', '10.0.0.1', 'Anna', '2026-12-10 10:00:20', 'nel suo minuto')",
                    insert + "('c', 2, '12/10/2026', '10.00', 'Collegio', '10.0.0.2', NULL, '2026-12-10 10:00:30', 'nel suo minuto')",
                    insert + "('d', 3, '12/10/2026', '18.00', 'Consiglio', '10.0.0.2', NULL, '2026-12-11 08:00:00', 'all''avvio')"});
        const auto dm = m_db->connect(thisPc, m_connection);
        AlarmLogPage page(*dm);
        QVERIFY(page.open());
        page.edt_cerca_testo->setText(text);
        page.edt_cerca_data->setText(date);
        page.edt_cerca_pc->setText(pc);
        test::ScriptedDialogs d;
        test::script(d, boxes.isEmpty() ? QStringList{} : QStringList{"ok"});
        QTest::mouseClick(page.bbt_cerca_avvisi, Qt::LeftButton);
        QCOMPARE(d.texts(), boxes);
        VERIFY_DIALOGS_DONE(d);
        const QAbstractItemModel *model = page.grid()->model();
        QStringList shown;
        for (int r = 0; r < model->rowCount(); ++r)
            shown << model->index(r, 0).data().toString() + QLatin1Char('|') + model->index(r, 3).data().toString();
        QCOMPARE(shown, rows);
        QCOMPARE(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("AVVISATO IL"));
    }

    // The general list tells, for a deadline of everyone, who was shown
    // it and the answer; a deadline of one workstation has no such tip.
    void warnedTip()
    {
        m_db->exec({test::insertDeadline({"Collegio", "10.00", "tutti", nullptr, ""}),
                    test::insertDeadline({"Mia", "09.30", "10.0.0.1", nullptr, ""}),
                    test::insertDeadline({"Dopo", "11.00", "tutti", nullptr, ""})});
        Desk a(*m_db, thisPc, m_connection);
        Desk b(*m_db, otherPc, m_connection);
        a.tick(*m_clock, at(10, 0));
        m_clock->set(at(10, 0, 30));
        b.tick(*m_clock, at(10, 0));
        test::answer(b.alarm(), QStringLiteral("seen"));
        a.page.load();
        const QAbstractItemModel *model = a.page.dbg_scad->model();
        QStringList tips;
        for (int r = 0; r < model->rowCount(); ++r)
            tips << model->index(r, 0).data(Qt::ToolTipRole).toString();
        QCOMPARE(tips, (QStringList{"", "Avvisati: Anna (PC 10.0.0.1) il 10/12/2026 alle 10.00; PC 10.0.0.2 il "
                                        "10/12/2026 alle 10.00, visionato",
                                    "Avvisati: nessuno finora"}));
    }
};

QTEST_MAIN(TestAlarmLog)
#include "test_alarm_log.moc"
