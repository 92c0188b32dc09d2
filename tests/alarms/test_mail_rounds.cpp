// The mails of the deadlines as an office meets them: the alarm window comes
// first whatever the mail server does, a slow provider still gets its mails,
// a queued mail follows its deadline, each mail shows its own outcome, and
// none is lost or doubled across a lost connection, a crash or a change of
// summer time. A real SMTP server on loopback, and the Firebird server on
// loopback where the connection is cut or a second process crashes.
#include "RecordingSound.h"
#include "ScanFixture.h"
#include "ScopedVariable.h"
#include "SettableClock.h"
#include "SmtpServer.h"
#include "TcpProxy.h"
#include "platform/QuitRequest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <ctime>
#include <optional>
#include <thread>

using namespace velmora;
using test::insertDeadline;

namespace {

const QString thisPc = QStringLiteral("10.0.0.1");
const QString otherPc = QStringLiteral("10.0.0.2");
const QString address = QStringLiteral("preside@scuola.example");
const QDateTime dueMinute(QDate(2026, 12, 10), QTime(10, 30));
const QString errorPrefix = QStringLiteral("ERRORE INVIO MAIL: ");
// A round against a slow server takes a while; the waits below end as soon as it is over.
constexpr int roundMs = 90000;

QString sentLine(const QString &to)
{
    return QStringLiteral("MAIL: inviata a ") + to;
}

QStringList recipientsOf(const test::SmtpServer &server)
{
    QStringList to;
    for (const test::ReceivedMail &m : server.messages())
        to << m.to;
    to.sort();
    return to;
}

QByteArray messageIdOf(const test::ReceivedMail &mail)
{
    static const QRegularExpression id(QStringLiteral("\r\nMessage-ID: (<[^>]+>)\r\n"));
    return id.match(QString::fromLatin1(mail.raw)).captured(1).toLatin1();
}

} // namespace

class TestMailRounds : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDatabase> m_db;
    std::unique_ptr<test::SettableClock> m_clock;
    std::unique_ptr<test::RecordingSound> m_sound;
    std::unique_ptr<QTemporaryDir> m_state;
    std::unique_ptr<test::ScopedVariable> m_stateHome;
    QString m_connection;   // the server's, when the test needs it

    QStringList queue() const { return test::mailQueueOf(*m_db, m_connection); }
    // The queue as "scadenza|mail|stato|tentativi|risposta", oldest first.
    QStringList states() const
    {
        return test::tableOf(*m_db, QStringLiteral("select scadenza, mail, stato, tentativi, risposta from invii_mail "
                                                   "order by id"),
                             m_connection);
    }

    static void settings(Tdm &dm, int smtpPort)
    {
        const test::SmtpServerSetup account;
        dm.run(test::mailSettings(smtpPort, account.user, account.password));
    }

    void at(int minutesAfterDue) { m_clock->set(dueMinute.addSecs(60 * minutesAfterDue).addMSecs(50)); }

    // Deadlines due together at 10.30, each with its address, this
    // workstation's and everyone's in turn: a database older than the key of
    // date, time and workstation, which allows two.
    void dueTogether(const QList<std::pair<const char *, const char *>> &textAndAddress)
    {
        QStringList sql{QStringLiteral("ALTER TABLE scadenze DROP CONSTRAINT uq_scadenze")};
        for (qsizetype i = 0; i < textAndAddress.size(); ++i)
            sql << insertDeadline({textAndAddress[i].first, "10.30", i % 2 == 0 ? "10.0.0.1" : "tutti", nullptr,
                                   textAndAddress[i].second});
        m_db->exec(sql);
    }

    static void waitForRounds(test::ScanStation &station)
    {
        QTRY_VERIFY_WITH_TIMEOUT(station.mails.idle(), roundMs);
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<test::SettableClock>(dueMinute.addMSecs(50));
        m_sound = std::make_unique<test::RecordingSound>();
        m_db = std::make_unique<test::TempDatabase>();
        // Each test keeps its record of the mails handed over apart.
        m_state = std::make_unique<QTemporaryDir>();
        m_stateHome = std::make_unique<test::ScopedVariable>("XDG_STATE_HOME", m_state->path().toUtf8());
        m_connection.clear();
    }
    void cleanup()
    {
        m_db.reset();
        m_stateHome.reset();
        m_state.reset();
        m_sound.reset();
        m_clock.reset();
    }

    // A provider whose every answer comes 2 s late: the windows of the
    // minute are on screen when the tick ends, before any mail has gone;
    // the three mails go out in one session, each window then says that its
    // own went.
    void alarmBeforeTheMail()
    {
        test::SmtpServerSetup slow;
        slow.answerDelay = 2;
        const test::SmtpServer server(slow);
        test::ScanStation station(*m_db, thisPc);
        settings(*station.dm, server.port());
        const QStringList to{QStringLiteral("a@scuola.example"), QStringLiteral("b@scuola.example"),
                             QStringLiteral("c@scuola.example")};
        dueTogether({{"Prima", "a@scuola.example"}, {"Seconda", "b@scuola.example"}, {"Terza", "c@scuola.example"}});
        bool ticked = false;
        QTimer::singleShot(0, this, [&] {
            station.scan.tick(dueMinute);
            ticked = true;
        });
        QTRY_VERIFY(ticked);
        QCOMPARE(station.texts(), (QStringList{"Prima", "Seconda", "Terza"}));
        QVERIFY(server.messages().isEmpty());

        for (int i = 0; i < 3; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(station.windows[i]->memo_errore->toPlainText(), sentLine(to[i]), roundMs);
        QVERIFY(station.windows[0]->memo_errore->isVisible());
        QCOMPARE(recipientsOf(server), to);
        for (const test::ReceivedMail &m : server.messages())
            QCOMPARE(m.connection, 1);
        QCOMPARE(queue().filter(QStringLiteral("|inviata|1")).size(), 3);
    }

    // The program is told to end while a mail is going out to a slow
    // server: the exchange ends within seconds, the mail waits for the next
    // start, and nothing went.
    void quitEndsTheRound()
    {
        test::SmtpServerSetup slow;
        slow.answerDelay = 3;
        const test::SmtpServer server(slow);
        test::ScanStation station(*m_db, thisPc);
        settings(*station.dm, server.port());
        m_db->exec({insertDeadline({"Consiglio", "10.30", "10.0.0.1", nullptr, "preside@scuola.example"})});
        QTimer::singleShot(0, this, [&] { station.scan.tick(dueMinute); });
        QTRY_COMPARE_WITH_TIMEOUT(states().value(0).section(QLatin1Char('|'), 2, 2), QStringLiteral("in invio"), 10000);
        QElapsedTimer sinceQuit;
        sinceQuit.start();
        QuitRequest::instance().request();
        const auto clear = qScopeGuard([] { QuitRequest::instance().clear(); });
        QTRY_VERIFY_WITH_TIMEOUT(station.mails.idle(), 5000);
        qInfo("round ended %lld ms after the quit request", static_cast<long long>(sinceQuit.elapsed()));
        QCOMPARE(states(), QStringList{QStringLiteral("Consiglio|preside@scuola.example|in attesa|1|"
                                                      "invio interrotto: il programma si sta chiudendo")});
        QVERIFY(server.messages().isEmpty());
    }

    // A provider slower than the old bound of 2 s to greet, and 8 s to take
    // the message: the mail goes out.
    void slowProvider()
    {
        test::SmtpServerSetup slow;
        slow.greetDelay = 3;
        slow.acceptDelay = 8;
        const test::SmtpServer server(slow);
        test::ScanStation station(*m_db, thisPc);
        settings(*station.dm, server.port());
        m_db->exec({insertDeadline({"Consiglio", "10.30", "10.0.0.1", nullptr, "preside@scuola.example"})});
        station.scan.tick(dueMinute);
        QTRY_COMPARE_WITH_TIMEOUT(station.windows.first()->memo_errore->toPlainText(), sentLine(address), roundMs);
        QCOMPARE(recipientsOf(server), QStringList{address});
        QCOMPARE(states(), QStringList{QStringLiteral("Consiglio|preside@scuola.example|inviata|1|250 Message accepted")});
    }

    // Refused when due, then the deadline changes before the next attempt:
    // each attempt reads it again.
    void attemptReadsTheDeadline_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("state");      // the queue row afterwards
        QTest::addColumn<QStringList>("mailed");
        QTest::newRow("deleted") << "DELETE FROM scadenze"
                                 << "Consiglio|preside@scuola.example|non inviata|1|scadenza eliminata" << QStringList{};
        QTest::newRow("moved to another day") << "UPDATE scadenze SET data='12/11/2026'"
                                              << "Consiglio|preside@scuola.example|non inviata|1|scadenza spostata"
                                              << QStringList{};
        QTest::newRow("moved to another time") << "UPDATE scadenze SET ora='11.00', letto=NULL"
                                               << "Consiglio|preside@scuola.example|non inviata|1|scadenza spostata"
                                               << QStringList{};
        QTest::newRow("address taken away") << "UPDATE scadenze SET mail=''"
                                            << "Consiglio|preside@scuola.example|non inviata|1|indirizzo mail tolto dalla scadenza"
                                            << QStringList{};
        QTest::newRow("address corrected") << "UPDATE scadenze SET mail='dsga@scuola.example'"
                                           << "Consiglio|dsga@scuola.example|inviata|2|250 Message accepted"
                                           << QStringList{"dsga@scuola.example"};
        QTest::newRow("text changed, marked seen") << "UPDATE scadenze SET scadenza='Consiglio di classe', letto='S'"
                                                   << "Consiglio di classe|preside@scuola.example|inviata|2|250 Message accepted"
                                                   << QStringList{"preside@scuola.example"};
    }
    void attemptReadsTheDeadline()
    {
        QFETCH(QString, change);
        QFETCH(QString, state);
        QFETCH(QStringList, mailed);
        test::SmtpServer refuser{[] {
            test::SmtpServerSetup setup;
            setup.refusedRecipient = address;
            return setup;
        }()};
        test::ScanStation station(*m_db, thisPc);
        settings(*station.dm, refuser.port());
        m_db->exec({insertDeadline({"Consiglio", "10.30", "10.0.0.1", nullptr, "preside@scuola.example"})});
        station.scan.tick(dueMinute);
        waitForRounds(station);
        QVERIFY(states().first().contains(QLatin1String("|in attesa|1|")));

        // A server that takes every address but the refused one, once the
        // text changed; the same server otherwise.
        const bool sameAddress = !change.contains(QLatin1String("dsga"));
        std::optional<test::SmtpServer> accepting;
        if (sameAddress) {
            accepting.emplace();
            settings(*station.dm, accepting->port());
        }
        m_db->exec({change});
        at(5);
        station.mails.retry();
        waitForRounds(station);
        QCOMPARE(states(), QStringList{state});
        const test::SmtpServer &received = sameAddress ? *accepting : refuser;
        QCOMPARE(recipientsOf(received), mailed);
        if (!mailed.isEmpty())
            QVERIFY(received.messages().first().raw.contains(
                change.contains(QLatin1String("di classe")) ? QByteArray("Consiglio di classe") : QByteArray("Consiglio")));
        // Whatever it became, it is not tried again.
        at(15);
        station.mails.retry();
        waitForRounds(station);
        QCOMPARE(states(), QStringList{state});
        QCOMPARE(recipientsOf(received), mailed);
    }

    // Three mails of one minute, the server refusing the first address: the
    // others still go, and each window and log line tells its own.
    void eachMailItsOwnOutcome()
    {
        test::SmtpServerSetup setup;
        setup.refusedRecipient = QStringLiteral("x@scuola.example");
        const test::SmtpServer server(setup);
        test::ScanStation station(*m_db, thisPc);
        settings(*station.dm, server.port());
        dueTogether({{"Per x", "x@scuola.example"}, {"Per y", "y@scuola.example"}, {"Per z", "z@scuola.example"}});
        station.scan.tick(dueMinute);
        waitForRounds(station);
        const QString refused = station.windows[0]->memo_errore->toPlainText();
        QVERIFY2(refused.startsWith(errorPrefix) && refused.contains(QLatin1String("550 5.1.1 Recipient refused"))
                     && refused.endsWith(QLatin1Char('\n') + MailQueue::retryNote()),
                 qPrintable(refused));
        QCOMPARE(station.windows[1]->memo_errore->toPlainText(), sentLine(QStringLiteral("y@scuola.example")));
        QCOMPARE(station.windows[2]->memo_errore->toPlainText(), sentLine(QStringLiteral("z@scuola.example")));
        QCOMPARE(recipientsOf(server), (QStringList{"y@scuola.example", "z@scuola.example"}));
        const QStringList log = states();
        QVERIFY2(log[0].startsWith(QLatin1String("Per x|x@scuola.example|in attesa|1|")) && log[0].contains(QLatin1String("550")),
                 qPrintable(log[0]));
        QCOMPARE(log.mid(1), (QStringList{"Per y|y@scuola.example|inviata|1|250 Message accepted",
                                          "Per z|z@scuola.example|inviata|1|250 Message accepted"}));
    }

    // No server at the address: the first mail fails with the server's
    // error, the others say they were not tried; all wait for the next round.
    void serverAwayOthersNotTried()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const int closedPort = probe.serverPort();
        probe.close();
        test::ScanStation station(*m_db, thisPc);
        settings(*station.dm, closedPort);
        dueTogether({{"Prima", "a@scuola.example"}, {"Seconda", "b@scuola.example"}});
        station.scan.tick(dueMinute);
        waitForRounds(station);
        const QString first = station.windows[0]->memo_errore->toPlainText();
        QVERIFY2(first.startsWith(errorPrefix) && first.contains(QString::number(closedPort)), qPrintable(first));
        QCOMPARE(station.windows[1]->memo_errore->toPlainText(),
                 QStringLiteral("MAIL: non ancora tentata: server non disponibile\n") + MailQueue::retryNote());
        const QStringList log = states();
        QVERIFY2(log[0].startsWith(QLatin1String("Prima|a@scuola.example|in attesa|1|")), qPrintable(log[0]));
        QCOMPARE(log[1], QStringLiteral("Seconda|b@scuola.example|in attesa|0|non ancora tentata: server non disponibile"));

        // The server is back five minutes later: both go, once.
        const test::SmtpServer server;
        settings(*station.dm, server.port());
        at(5);
        station.mails.retry();
        waitForRounds(station);
        QCOMPARE(recipientsOf(server), (QStringList{"a@scuola.example", "b@scuola.example"}));
        QCOMPARE(station.windows[1]->memo_errore->toPlainText(), sentLine(QStringLiteral("b@scuola.example")));
    }

    // The connection drops at the second message, after its final dot and
    // before any answer: the first is sent, the second waits and goes at
    // the next attempt, the third too; each arrives once.
    void droppedAfterData()
    {
        test::SmtpServerSetup dropping;
        dropping.dropAtData = 2;
        const test::SmtpServer server(dropping);
        test::ScanStation station(*m_db, thisPc);
        settings(*station.dm, server.port());
        dueTogether({{"Prima", "a@scuola.example"}, {"Seconda", "b@scuola.example"}, {"Terza", "c@scuola.example"}});
        station.scan.tick(dueMinute);
        waitForRounds(station);
        QCOMPARE(recipientsOf(server), QStringList{"a@scuola.example"});
        QVERIFY(station.windows[1]->memo_errore->toPlainText().startsWith(errorPrefix));
        QCOMPARE(station.windows[2]->memo_errore->toPlainText(),
                 QStringLiteral("MAIL: non ancora tentata: server non disponibile\n") + MailQueue::retryNote());
        at(5);
        station.mails.retry();
        waitForRounds(station);
        QCOMPARE(recipientsOf(server), (QStringList{"a@scuola.example", "b@scuola.example", "c@scuola.example"}));
        QCOMPARE(queue().filter(QStringLiteral("|inviata|")).size(), 3);
    }

    // The connection to the database dies right after the minute's windows
    // opened, before their mails were queued: the reconnection's check
    // takes the mail up, and it goes once.
    void minuteScannedOnlyOnceQueued()
    {
        VELMORA_THROUGH_SERVER_OR_SKIP(*m_db, m_connection);
        const test::SmtpServer server;
        test::TcpProxy proxy(3050);
        const QString relayed =
            QStringLiteral("%1/%2:%3").arg(QLatin1String(test::listenHost)).arg(proxy.port()).arg(m_db->file());
        test::ScanStation station(*m_db, thisPc, relayed);
        settings(*station.dm, server.port());
        station.dm->run(insertDeadline({"Consiglio", "10.30", "10.0.0.1", nullptr, "preside@scuola.example"}));
        m_clock->set(dueMinute.addSecs(-30));
        station.scan.startupCheck();
        at(0);
        station.alsoOpened = [&](Tfrm_msg &) { proxy.cut(); };
        station.scan.tick(dueMinute);
        QCOMPARE(station.texts(), QStringList{"Consiglio"});
        QVERIFY(!station.dm->connected());
        station.alsoOpened = nullptr;

        proxy.restore();
        at(2);
        station.dm->connect();
        station.scan.startupCheck();
        QTRY_COMPARE_WITH_TIMEOUT(recipientsOf(server), QStringList{address}, roundMs);
        waitForRounds(station);
        QCOMPARE(queue(), QStringList{QStringLiteral("Consiglio|preside@scuola.example|10.0.0.1|inviata|1")});
        at(3);
        station.scan.tick(dueMinute.addSecs(180));
        at(10);
        station.mails.retry();
        waitForRounds(station);
        QCOMPARE(server.messages().size(), 1);
    }

    // The server takes the mail while the connection to the database is
    // cut: the window still says it went, and once the database is back the
    // queue records it as sent, without sending it again.
    void acceptedBeforeTheDatabaseDied()
    {
        VELMORA_THROUGH_SERVER_OR_SKIP(*m_db, m_connection);
        test::SmtpServerSetup slow;
        slow.acceptDelay = 2;
        const test::SmtpServer server(slow);
        test::TcpProxy proxy(3050);
        const QString relayed =
            QStringLiteral("%1/%2:%3").arg(QLatin1String(test::listenHost)).arg(proxy.port()).arg(m_db->file());
        test::ScanStation station(*m_db, thisPc, relayed);
        settings(*station.dm, server.port());
        station.dm->run(insertDeadline({"Consiglio", "10.30", "10.0.0.1", nullptr, "preside@scuola.example"}));
        // The server keeps the message as soon as its data is in, and
        // answers 2 s later: the relay is cut in between.
        std::atomic<bool> done{false};
        std::thread cutter([&] {
            while (!done && server.messages().isEmpty())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            proxy.cut();
        });
        const auto joined = qScopeGuard([&] {
            done = true;
            cutter.join();
        });
        station.scan.tick(dueMinute);
        QTRY_COMPARE_WITH_TIMEOUT(station.windows.first()->memo_errore->toPlainText(), sentLine(address), roundMs);
        waitForRounds(station);

        proxy.restore();
        station.dm->connect();
        at(5);
        station.mails.retry();
        waitForRounds(station);
        QCOMPARE(states(), QStringList{QStringLiteral("Consiglio|preside@scuola.example|inviata|1|250 Message accepted")});
        at(10);
        station.mails.retry();
        waitForRounds(station);
        QCOMPARE(server.messages().size(), 1);
    }

    // A workstation's program ends abruptly while it sends: after the final
    // dot nobody can know whether the server took the mail, so it is marked
    // "forse inviata" and not sent again; before the data it was not sent,
    // and goes out at the next start, with its Message-ID.
    void afterACrash_data()
    {
        QTest::addColumn<bool>("afterTheDot");
        QTest::newRow("after the final dot") << true;
        QTest::newRow("before the data") << false;
    }
    void afterACrash()
    {
        QFETCH(bool, afterTheDot);
        VELMORA_THROUGH_SERVER_OR_SKIP(*m_db, m_connection);
        test::SmtpServerSetup hanging;
        if (afterTheDot)
            hanging.acceptDelay = 60;
        else
            hanging.greetDelay = 60;
        const test::SmtpServer server(hanging);
        const auto dm = m_db->connect(thisPc, m_connection);
        upgradeOnConnect(*dm);
        settings(*dm, server.port());
        dm->run({insertDeadline({"Consiglio", "10.30", "10.0.0.1", nullptr, "preside@scuola.example"}),
                 QStringLiteral("INSERT INTO invii_mail (id_scadenza, data, ora, scadenza, mail, pc, stato, creata, "
                                "creata_utc, tentativi) SELECT id, data, ora, scadenza, mail, '10.0.0.1', 'in attesa', "
                                "'2026-12-10 10:30:00', '2026-12-10 09:30:00', 0 FROM scadenze")});
        QProcess sender;
        sender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sender.start(QStringLiteral(MAIL_SENDER), {m_connection, thisPc, dueMinute.addSecs(30).toString(Qt::ISODate)});
        QVERIFY(sender.waitForStarted());
        if (afterTheDot)
            QTRY_COMPARE_WITH_TIMEOUT(server.messages().size(), 1, 30000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(queue().value(0).section(QLatin1Char('|'), 3, 3), QStringLiteral("in invio"), 30000);
        sender.kill();
        sender.waitForFinished();
        QCOMPARE(queue().value(0).section(QLatin1Char('|'), 3, 3), QStringLiteral("in invio"));

        // The next start of this workstation, with a server that answers.
        const test::SmtpServer next;
        settings(*dm, next.port());
        test::ScanStation station(*m_db, thisPc, m_connection);
        at(5);
        station.mails.retry();
        waitForRounds(station);
        const QString messageId = test::tableOf(*m_db, QStringLiteral("select message_id from invii_mail"), m_connection).first();
        if (afterTheDot) {
            QCOMPARE(states(), QStringList{QStringLiteral(
                                   "Consiglio|preside@scuola.example|forse inviata|1|il programma si è interrotto dopo "
                                   "aver consegnato la mail al server, senza riceverne la conferma: la mail potrebbe "
                                   "essere partita")});
            QVERIFY(next.messages().isEmpty());
        } else {
            QCOMPARE(states(), QStringList{QStringLiteral("Consiglio|preside@scuola.example|inviata|2|250 Message accepted")});
            QCOMPARE(next.messages().size(), 1);
            QCOMPARE(QString::fromLatin1(messageIdOf(next.messages().first())), messageId);
        }
        QVERIFY(server.messages().size() == (afterTheDot ? 1 : 0));
        // Never again.
        at(15);
        station.mails.retry();
        waitForRounds(station);
        QCOMPARE(next.messages().size(), afterTheDot ? 0 : 1);
    }

    // Another workstation began a send and never said how it ended (it was
    // switched off): after two turns the others mark it "forse inviata",
    // without sending it.
    void anotherWorkstationsUnfinishedSend_data()
    {
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<QString>("state");
        QTest::newRow("four minutes ago: still its own")
            << 4 << "Consiglio|preside@scuola.example|in invio|1|";
        QTest::newRow("eleven minutes ago")
            << 11 << "Consiglio|preside@scuola.example|forse inviata|1|la postazione 10.0.0.2 ne ha iniziato l'invio il "
                     "10/12/2026 alle 10.30 senza registrarne l'esito: la mail potrebbe essere partita";
    }
    void anotherWorkstationsUnfinishedSend()
    {
        QFETCH(int, minutesAgo);
        QFETCH(QString, state);
        const test::SmtpServer server;
        test::ScanStation station(*m_db, thisPc);
        settings(*station.dm, server.port());
        station.dm->run({insertDeadline({"Consiglio", "10.30", "tutti", nullptr, "preside@scuola.example"}),
                         QStringLiteral("INSERT INTO invii_mail (id_scadenza, data, ora, scadenza, mail, pc, stato, creata, "
                                        "creata_utc, tentata, tentata_utc, tentativi, message_id, pc_invio) SELECT id, data, "
                                        "ora, scadenza, mail, '10.0.0.2', 'in invio', '2026-12-10 10:30:00', "
                                        "'2026-12-10 09:30:00', '2026-12-10 10:30:00', '2026-12-10 09:30:00', 1, "
                                        "'<uno@scuola.example>', '10.0.0.2' FROM scadenze")});
        at(minutesAgo);
        station.mails.retry();
        waitForRounds(station);
        QCOMPARE(states(), QStringList{state});
        QVERIFY(server.messages().isEmpty());
    }

    // Refused at 02.58 on the last Sunday of October, an hour that comes
    // twice: the retry comes five minutes later by any clock but the wall's,
    // neither an hour later nor at once.
    void retryCountsInUtc_data()
    {
        QTest::addColumn<QString>("failedUtc");
        QTest::newRow("the first 02.58, summer time") << "2026-10-25T00:58:00Z";
        QTest::newRow("the second 02.58, winter time") << "2026-10-25T01:58:00Z";
    }
    void retryCountsInUtc()
    {
        QFETCH(QString, failedUtc);
        const QDateTime failed = QDateTime::fromString(failedUtc, Qt::ISODate).toLocalTime();
        QCOMPARE(failed.time(), QTime(2, 58));
        m_clock->set(failed.addMSecs(50));
        test::SmtpServerSetup refusing;
        refusing.refusedRecipient = address;
        const test::SmtpServer refuser(refusing);
        test::ScanStation station(*m_db, thisPc);
        settings(*station.dm, refuser.port());
        m_db->exec({insertDeadline({"Consiglio", "02.58", "10.0.0.1", nullptr, "preside@scuola.example"}, "10/25/2026")});
        station.scan.tick(failed);
        waitForRounds(station);
        QVERIFY(states().first().contains(QLatin1String("|in attesa|1|")));

        // The minutes after, as the program lives them: a tick and a round each.
        const test::SmtpServer server;
        settings(*station.dm, server.port());
        for (int minute = 1; minute <= 5; ++minute) {
            QVERIFY2(server.messages().isEmpty(), qPrintable(QString::number(minute)));
            m_clock->set(failed.addSecs(60 * minute).addMSecs(50));
            station.scan.tick(failed.addSecs(60 * minute));
            station.mails.retry();
            waitForRounds(station);
        }
        QCOMPARE(recipientsOf(server), QStringList{address});
    }
};

int main(int argc, char *argv[])
{
    // The office's zone, with its two changes of the year.
    qputenv("TZ", "Europe/Rome");
    ::tzset();
    QApplication app(argc, argv);
    TestMailRounds test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_mail_rounds.moc"
