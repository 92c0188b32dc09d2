// The scan driven by the minute timer while the wall clock jumps and the
// timer's own (monotonic) clock does not: a laptop that slept, a clock set
// forward or back, and the two changes of summer time in Europe/Rome.
#include "RecordingSound.h"
#include "ScanFixture.h"
#include "ScriptedDialogs.h"
#include "SettableClock.h"
#include "SmtpServer.h"
#include "platform/MinuteTimer.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

#include <ctime>

using namespace velmora;
using test::insertDeadline;

namespace {

const QString thisPc = QStringLiteral("10.0.0.1");

QString listLine(const QString &text, const QString &date, const QString &time)
{
    return QStringLiteral("- ") + text + QStringLiteral("  DATA: ") + date + QStringLiteral("  ORA: ") + time;
}

QString clockQuestion(const QString &length)
{
    return QStringLiteral("question: L'orologio del computer è avanzato di ") + length
           + QStringLiteral(": è corretto?\nSe è corretto (per esempio il computer era spento o in sospensione), "
                            "vengono elencate le scadenze passate nel frattempo e inviate le mail di quelle delle "
                            "ultime 24 ore.");
}

const QString clockWrong = QStringLiteral(
    "information: Correggere la data e l'ora del computer: le scadenze vengono annunciate alla loro ora quando "
    "l'orologio è giusto. Fra un'ora, se l'orologio non è tornato indietro, la domanda viene ripetuta.");

QStringList recipientsOf(const test::SmtpServer &server)
{
    QStringList to;
    for (const test::ReceivedMail &m : server.messages())
        to << m.to;
    to.sort();
    return to;
}

} // namespace

class TestScanClock : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDatabase> m_db;
    std::unique_ptr<test::RecordingSound> m_sound;

    // The timer fires with the clock at this moment, 50 ms into its minute.
    static void fireAt(MinuteTimer &timer, test::SettableClock &clock, const QDateTime &minute)
    {
        clock.set(minute.addMSecs(50));
        timer.fire();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The summer time of the office's zone, as the tests below expect it.
        QCOMPARE(QDateTime(QDate(2026, 3, 29), QTime(1, 59)).addSecs(60).time(), QTime(3, 0));
    }
    void init()
    {
        m_sound = std::make_unique<test::RecordingSound>();
        m_db = std::make_unique<test::TempDatabase>();
    }
    void cleanup()
    {
        m_db.reset();
        m_sound.reset();
    }

    // The wall clock moves on while the computer sleeps: at the first tick
    // after waking, the deadlines of the minutes slept through come in one
    // list, with the past unseen ones, and their mails go out once. A night
    // is longer than the clock may jump unasked: once said right, the same.
    void jumpsAhead_data()
    {
        QTest::addColumn<QString>("question");   // the clock question, empty when none
        QTest::addColumn<QDateTime>("before");
        QTest::addColumn<QDateTime>("after");
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QStringList>("mailed");
        QTest::addColumn<QString>("nextOne");   // the deadline of the minute after the jump
        QTest::addColumn<int>("nextMails");     // and its mails

        QTest::newRow("lunch break, 45 minutes")
            << QString() << QDateTime(QDate(2026, 12, 10), QTime(12, 59)) << QDateTime(QDate(2026, 12, 10), QTime(13, 44))
            << QStringList{insertDeadline({"Prima", "12.59", "10.0.0.1", nullptr, ""}),
                           insertDeadline({"Durante", "13.15", "tutti", nullptr, "preside@scuola.example"}),
                           insertDeadline({"Al risveglio", "13.44", "10.0.0.1", nullptr, "dsga@scuola.example"}),
                           insertDeadline({"Dopo", "13.45", "tutti", nullptr, "tardi@scuola.example"}),
                           insertDeadline({"Altrui", "13.20", "10.0.0.2", nullptr, "altrui@scuola.example"})}
            << listLine("Prima", "10/12/2026", "12.59") + QLatin1Char('\n') + listLine("Durante", "10/12/2026", "13.15")
                   + QLatin1Char('\n') + listLine("Al risveglio", "10/12/2026", "13.44")
            << QStringList{"dsga@scuola.example", "preside@scuola.example"} << "Dopo" << 1;
        QTest::newRow("a night, 14 hours")
            << clockQuestion(QStringLiteral("14 ore")) << QDateTime(QDate(2026, 12, 10), QTime(18, 0)) << QDateTime(QDate(2026, 12, 11), QTime(8, 0))
            << QStringList{insertDeadline({"Sera", "22.00", "tutti", nullptr, "sera@scuola.example"}),
                           insertDeadline({"Mattina", "07.30", "10.0.0.1", nullptr, ""}, "12/11/2026"),
                           insertDeadline({"Vista", "23.00", "10.0.0.1", "S", "vista@scuola.example"}),
                           insertDeadline({"Più tardi", "08.01", "tutti", nullptr, ""}, "12/11/2026")}
            << listLine("Sera", "10/12/2026", "22.00") + QLatin1Char('\n') + listLine("Mattina", "11/12/2026", "07.30")
            << QStringList{"sera@scuola.example"} << "Più tardi" << 0;
    }

    void jumpsAhead()
    {
        QFETCH(QString, question);
        QFETCH(QDateTime, before);
        QFETCH(QDateTime, after);
        QFETCH(QStringList, sql);
        QFETCH(QString, listed);
        QFETCH(QStringList, mailed);
        QFETCH(QString, nextOne);
        QFETCH(int, nextMails);
        test::SmtpServer server;
        test::SettableClock clock(before.addSecs(-30));
        test::ScanStation station(*m_db, thisPc);
        m_db->exec(QStringList{test::mailSettings(server.port(), server.setup().user, server.setup().password)} + sql);
        MinuteTimer timer;
        connect(&timer, &MinuteTimer::minute, &station.mails, [&](const QDateTime &m) { station.scan.tick(m); });
        timer.start();
        fireAt(timer, clock, before);
        const int beforeJump = station.windows.size();

        test::ScriptedDialogs dialogs;
        if (!question.isEmpty())
            dialogs.yes();
        fireAt(timer, clock, after);
        QCOMPARE(dialogs.texts(), question.isEmpty() ? QStringList{} : QStringList{question});
        VERIFY_DIALOGS_DONE(dialogs);
        QCOMPARE(station.windows.size(), beforeJump + 1);
        const Tfrm_msg &list = *station.windows.last();
        QVERIFY(list.lbl_sca_old->isVisibleTo(&list));
        QCOMPARE(list.memo_scad_msg->toPlainText(), listed);
        QVERIFY(station.mailsSettled());
        QCOMPARE(recipientsOf(server), mailed);

        // The minute after is an ordinary one again, and nothing comes twice.
        fireAt(timer, clock, after.addSecs(60));
        fireAt(timer, clock, after.addSecs(60));
        QCOMPARE(station.windows.size(), beforeJump + 2);
        QCOMPARE(station.texts().last(), nextOne);
        QVERIFY(station.mailsSettled());
        QCOMPARE(server.messages().size(), mailed.size() + nextMails);
    }

    // The clock set back 5 minutes: the minutes come again, their deadlines
    // do not; the first minute after the latest one is announced as usual.
    void stepBack()
    {
        test::SmtpServer server;
        const QDate day(2026, 12, 10);
        test::SettableClock clock(QDateTime(day, QTime(10, 29, 30)));
        test::ScanStation station(*m_db, thisPc);
        m_db->exec({test::mailSettings(server.port(), server.setup().user, server.setup().password),
                    insertDeadline({"Alle 10.32", "10.32", "tutti", nullptr, "preside@scuola.example"}),
                    insertDeadline({"Alle 10.36", "10.36", "10.0.0.1", nullptr, ""})});
        MinuteTimer timer;
        connect(&timer, &MinuteTimer::minute, &station.mails, [&](const QDateTime &m) { station.scan.tick(m); });
        timer.start();
        for (const QTime &t : {QTime(10, 30), QTime(10, 31), QTime(10, 32), QTime(10, 33), QTime(10, 34), QTime(10, 35),
                               QTime(10, 30), QTime(10, 31), QTime(10, 32), QTime(10, 33), QTime(10, 34), QTime(10, 35),
                               QTime(10, 36)})
            fireAt(timer, clock, QDateTime(day, t));
        QCOMPARE(station.texts(), (QStringList{QStringLiteral("Alle 10.32"), QStringLiteral("Alle 10.36")}));
        QVERIFY(station.mailsSettled());
        QCOMPARE(server.messages().size(), 1);
        QCOMPARE(m_sound->played().size(), 2);
    }

    // A date set a day ahead by mistake: the program asks. Said wrong, it
    // lists and mails nothing, not even the deadlines of the wrong day; once
    // the clock is put right, the minutes gone by meanwhile are announced as
    // after a sleep, and the next deadline rings and is mailed in its minute.
    void dayAheadByMistake()
    {
        test::SmtpServer server;
        const QDate day(2026, 12, 10);
        test::SettableClock clock(QDateTime(day, QTime(9, 59, 30)));
        test::ScanStation station(*m_db, thisPc);
        m_db->exec({test::mailSettings(server.port(), server.setup().user, server.setup().password),
                    insertDeadline({"Durante", "10.03", "tutti", nullptr, "durante@scuola.example"}),
                    insertDeadline({"Dopo", "10.08", "10.0.0.1", nullptr, "dopo@scuola.example"}),
                    insertDeadline({"Domani", "09.00", "10.0.0.1", nullptr, "domani@scuola.example"}, "12/11/2026")});
        MinuteTimer timer;
        connect(&timer, &MinuteTimer::minute, &station.mails, [&](const QDateTime &m) { station.scan.tick(m); });
        timer.start();
        fireAt(timer, clock, QDateTime(day, QTime(10, 0)));

        test::ScriptedDialogs dialogs;
        dialogs.no().ok();
        fireAt(timer, clock, QDateTime(day.addDays(1), QTime(10, 5)));
        QCOMPARE(dialogs.texts(), (QStringList{clockQuestion(QStringLiteral("1 giorno e 5 minuti")), clockWrong}));
        // While the clock is wrong, nothing.
        fireAt(timer, clock, QDateTime(day.addDays(1), QTime(10, 6)));
        fireAt(timer, clock, QDateTime(day.addDays(1), QTime(10, 7)));
        VERIFY_DIALOGS_DONE(dialogs);
        QVERIFY(station.windows.isEmpty());
        QVERIFY(station.mailsSettled());
        QVERIFY(server.messages().isEmpty());

        // Put right at 10.07: 10.03 went by meanwhile.
        fireAt(timer, clock, QDateTime(day, QTime(10, 7)));
        QCOMPARE(station.texts(), QStringList{listLine("Durante", "10/12/2026", "10.03")});
        fireAt(timer, clock, QDateTime(day, QTime(10, 8)));
        QCOMPARE(station.texts().last(), QStringLiteral("Dopo"));
        QVERIFY(station.mailsSettled());
        QCOMPARE(recipientsOf(server), (QStringList{"dopo@scuola.example", "durante@scuola.example"}));
        VERIFY_DIALOGS_DONE(dialogs);
    }

    // Said wrong, the clock stays wrong: an hour later the question comes
    // again; said right then, the skipped minutes are announced.
    void askedAgainAfterAnHour()
    {
        const QDate day(2026, 12, 10);
        test::SettableClock clock(QDateTime(day, QTime(9, 59, 30)));
        test::ScanStation station(*m_db, thisPc);
        m_db->exec({insertDeadline({"Sera", "20.00", "tutti", nullptr, ""})});
        MinuteTimer timer;
        connect(&timer, &MinuteTimer::minute, &station.mails, [&](const QDateTime &m) { station.scan.tick(m); });
        timer.start();
        fireAt(timer, clock, QDateTime(day, QTime(10, 0)));
        test::ScriptedDialogs dialogs;
        dialogs.no().ok();
        fireAt(timer, clock, QDateTime(day, QTime(23, 0)));
        fireAt(timer, clock, QDateTime(day, QTime(23, 59)));
        VERIFY_DIALOGS_DONE(dialogs);
        dialogs.yes();
        fireAt(timer, clock, QDateTime(day.addDays(1), QTime(0, 0)));
        QCOMPARE(dialogs.texts(), (QStringList{clockQuestion(QStringLiteral("13 ore")), clockWrong,
                                               clockQuestion(QStringLiteral("14 ore"))}));
        VERIFY_DIALOGS_DONE(dialogs);
        QCOMPARE(station.texts(), QStringList{listLine("Sera", "10/12/2026", "20.00")});
    }

    // A laptop that wakes after two weeks, its clock right: the past
    // deadlines of the two weeks are listed, and only those of the last
    // day are mailed.
    void twoWeeksAsleep()
    {
        test::SmtpServer server;
        const QDateTime asleep(QDate(2026, 12, 10), QTime(18, 0));
        test::SettableClock clock(asleep.addSecs(-30));
        test::ScanStation station(*m_db, thisPc);
        m_db->exec({test::mailSettings(server.port(), server.setup().user, server.setup().password),
                    insertDeadline({"Vecchia", "10.00", "tutti", nullptr, "vecchia@scuola.example"}, "12/12/2026"),
                    insertDeadline({"Di ieri", "09.00", "10.0.0.1", nullptr, "ieri@scuola.example"}, "12/23/2026"),
                    insertDeadline({"Di stamattina", "07.30", "10.0.0.1", nullptr, "stamattina@scuola.example"},
                                   "12/24/2026")});
        MinuteTimer timer;
        connect(&timer, &MinuteTimer::minute, &station.mails, [&](const QDateTime &m) { station.scan.tick(m); });
        timer.start();
        fireAt(timer, clock, asleep);
        test::ScriptedDialogs dialogs;
        dialogs.yes();
        fireAt(timer, clock, QDateTime(QDate(2026, 12, 24), QTime(8, 0)));
        QCOMPARE(dialogs.texts(), QStringList{clockQuestion(QStringLiteral("13 giorni e 14 ore"))});
        QCOMPARE(station.texts(), QStringList{listLine("Vecchia", "12/12/2026", "10.00") + QLatin1Char('\n')
                                              + listLine("Di ieri", "23/12/2026", "09.00") + QLatin1Char('\n')
                                              + listLine("Di stamattina", "24/12/2026", "07.30")});
        QVERIFY(station.mailsSettled());
        QCOMPARE(recipientsOf(server), (QStringList{"ieri@scuola.example", "stamattina@scuola.example"}));
        VERIFY_DIALOGS_DONE(dialogs);
    }

    // A clock three hours ahead, below the question's bound: the deadlines
    // of those hours are listed at once. Put right, each rings again in its
    // own minute; its mail, gone already, does not go twice.
    void wrongClockCorrected()
    {
        test::SmtpServer server;
        const QDate day(2026, 12, 10);
        test::SettableClock clock(QDateTime(day, QTime(9, 59, 30)));
        test::ScanStation station(*m_db, thisPc);
        m_db->exec({test::mailSettings(server.port(), server.setup().user, server.setup().password),
                    insertDeadline({"Alle undici", "11.00", "10.0.0.1", nullptr, "preside@scuola.example"})});
        MinuteTimer timer;
        connect(&timer, &MinuteTimer::minute, &station.mails, [&](const QDateTime &m) { station.scan.tick(m); });
        timer.start();
        test::ScriptedDialogs dialogs;
        fireAt(timer, clock, QDateTime(day, QTime(10, 0)));
        fireAt(timer, clock, QDateTime(day, QTime(13, 0)));
        QCOMPARE(station.texts(), QStringList{listLine("Alle undici", "10/12/2026", "11.00")});
        for (QTime t(10, 2); t <= QTime(11, 0); t = t.addSecs(60))
            fireAt(timer, clock, QDateTime(day, t));
        QCOMPARE(station.texts().last(), QStringLiteral("Alle undici"));
        QCOMPARE(station.windows.size(), 2);
        QVERIFY(station.mailsSettled());
        QCOMPARE(server.messages().size(), 1);
        VERIFY_DIALOGS_DONE(dialogs);
    }

    // Last Sunday of March: 02.00 to 02.59 do not exist. A deadline there is
    // announced at 03.00, with the one of 03.00, in one list.
    void summerTimeBegins()
    {
        m_db->exec({insertDeadline({"Nell''ora saltata", "02.30", "tutti", nullptr, ""}, "03/29/2026"),
                    insertDeadline({"Alle tre", "03.00", "10.0.0.1", nullptr, ""}, "03/29/2026"),
                    insertDeadline({"Alle tre e uno", "03.01", "10.0.0.1", nullptr, ""}, "03/29/2026")});
        const QDateTime oneFiftyNine(QDate(2026, 3, 29), QTime(1, 59));
        test::SettableClock clock(oneFiftyNine.addSecs(-30));
        test::ScanStation station(*m_db, thisPc);
        MinuteTimer timer;
        connect(&timer, &MinuteTimer::minute, &station.mails, [&](const QDateTime &m) { station.scan.tick(m); });
        timer.start();
        fireAt(timer, clock, oneFiftyNine);
        // Sixty seconds later by any clock but the wall's: 03.00.
        fireAt(timer, clock, oneFiftyNine.addSecs(60));
        fireAt(timer, clock, oneFiftyNine.addSecs(120));
        QCOMPARE(station.texts(), (QStringList{listLine("Nell'ora saltata", "29/03/2026", "02.30") + QLatin1Char('\n')
                                                   + listLine("Alle tre", "29/03/2026", "03.00"),
                                               QStringLiteral("Alle tre e uno")}));
    }

    // Last Sunday of October: 02.00 to 02.59 come twice. Each deadline there
    // is announced once, the first time.
    void summerTimeEnds()
    {
        m_db->exec({insertDeadline({"Alle due e mezza", "02.30", "tutti", nullptr, ""}, "10/25/2026"),
                    insertDeadline({"Alle tre", "03.00", "10.0.0.1", nullptr, ""}, "10/25/2026")});
        const QDateTime start(QDate(2026, 10, 25), QTime(1, 30));   // summer time, once only
        test::SettableClock clock(start.addSecs(-30));
        test::ScanStation station(*m_db, thisPc);
        MinuteTimer timer;
        connect(&timer, &MinuteTimer::minute, &station.mails, [&](const QDateTime &m) { station.scan.tick(m); });
        timer.start();
        QList<QTime> shown;
        connect(&timer, &MinuteTimer::minute, this, [&](const QDateTime &m) { shown << m.time(); });
        // Two hours and a half by the elapsed time: the wall clock shows
        // 02.00 to 02.59 twice, then 03.00.
        for (int i = 0; i <= 150; ++i)
            fireAt(timer, clock, start.addSecs(60 * i));
        QCOMPARE(shown.count(QTime(2, 30)), 2);
        QCOMPARE(shown.last(), QTime(3, 0));
        QCOMPARE(station.texts(), (QStringList{QStringLiteral("Alle due e mezza"), QStringLiteral("Alle tre")}));
        QCOMPARE(m_sound->played().size(), 2);
    }
};

int main(int argc, char *argv[])
{
    // The office's zone, with its two changes of the year.
    qputenv("TZ", "Europe/Rome");
    ::tzset();
    QApplication app(argc, argv);
    TestScanClock test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_scan_clock.moc"
