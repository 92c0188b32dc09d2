// The scan driven by the minute timer while the wall clock jumps and the
// timer's own (monotonic) clock does not: a laptop that slept, a clock set
// forward or back, and the two changes of summer time in Europe/Rome.
#include "RecordingSound.h"
#include "ScanFixture.h"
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
    // list, with the past unseen ones, and their mails go out once.
    void jumpsAhead_data()
    {
        QTest::addColumn<QDateTime>("before");
        QTest::addColumn<QDateTime>("after");
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QStringList>("mailed");
        QTest::addColumn<QString>("nextOne");   // the deadline of the minute after the jump
        QTest::addColumn<int>("nextMails");     // and its mails

        QTest::newRow("lunch break, 45 minutes")
            << QDateTime(QDate(2026, 12, 10), QTime(12, 59)) << QDateTime(QDate(2026, 12, 10), QTime(13, 44))
            << QStringList{insertDeadline({"Prima", "12.59", "10.0.0.1", nullptr, ""}),
                           insertDeadline({"Durante", "13.15", "tutti", nullptr, "preside@scuola.example"}),
                           insertDeadline({"Al risveglio", "13.44", "10.0.0.1", nullptr, "dsga@scuola.example"}),
                           insertDeadline({"Dopo", "13.45", "tutti", nullptr, "tardi@scuola.example"}),
                           insertDeadline({"Altrui", "13.20", "10.0.0.2", nullptr, "altrui@scuola.example"})}
            << listLine("Prima", "10/12/2026", "12.59") + QLatin1Char('\n') + listLine("Durante", "10/12/2026", "13.15")
                   + QLatin1Char('\n') + listLine("Al risveglio", "10/12/2026", "13.44")
            << QStringList{"dsga@scuola.example", "preside@scuola.example"} << "Dopo" << 1;
        QTest::newRow("a night, 14 hours")
            << QDateTime(QDate(2026, 12, 10), QTime(18, 0)) << QDateTime(QDate(2026, 12, 11), QTime(8, 0))
            << QStringList{insertDeadline({"Sera", "22.00", "tutti", nullptr, "sera@scuola.example"}),
                           insertDeadline({"Mattina", "07.30", "10.0.0.1", nullptr, ""}, "12/11/2026"),
                           insertDeadline({"Vista", "23.00", "10.0.0.1", "S", "vista@scuola.example"}),
                           insertDeadline({"Più tardi", "08.01", "tutti", nullptr, ""}, "12/11/2026")}
            << listLine("Sera", "10/12/2026", "22.00") + QLatin1Char('\n') + listLine("Mattina", "11/12/2026", "07.30")
            << QStringList{"sera@scuola.example"} << "Più tardi" << 0;
    }

    void jumpsAhead()
    {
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

        fireAt(timer, clock, after);
        QCOMPARE(station.windows.size(), beforeJump + 1);
        const Tfrm_msg &list = *station.windows.last();
        QVERIFY(list.lbl_sca_old->isVisibleTo(&list));
        QCOMPARE(list.memo_scad_msg->toPlainText(), listed);
        QStringList to;
        for (const test::ReceivedMail &m : server.messages())
            to << m.to;
        to.sort();
        QCOMPARE(to, mailed);

        // The minute after is an ordinary one again, and nothing comes twice.
        fireAt(timer, clock, after.addSecs(60));
        fireAt(timer, clock, after.addSecs(60));
        QCOMPARE(station.windows.size(), beforeJump + 2);
        QCOMPARE(station.texts().last(), nextOne);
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
        QCOMPARE(server.messages().size(), 1);
        QCOMPARE(m_sound->played().size(), 2);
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
