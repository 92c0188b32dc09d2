// The mail queue: a mail that cannot go out is kept and tried again in the
// background, by its workstation or, when that one is off, by another; it
// goes out once, even when two workstations try it; after a day it is given
// up. Its log page lists every mail, newest first.
#include "CalendarReader.h"
#include "RecordingSound.h"
#include "ScanFixture.h"
#include "ScriptedDialogs.h"
#include "SettableClock.h"
#include "ScopedVariable.h"
#include "SmtpServer.h"
#include "alarms/MailLogPage.h"
#include "widgets/DataGrid.h"

#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace velmora;
using test::insertDeadline;

namespace {

const QString thisPc = QStringLiteral("10.0.0.1");
const QString otherPc = QStringLiteral("10.0.0.2");
const QString address = QStringLiteral("preside@scuola.example");
const QDateTime dueMinute(QDate(2026, 12, 10), QTime(10, 30));
const QString errorPrefix = QStringLiteral("ERRORE INVIO MAIL: ");

} // namespace

class TestMailQueue : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDatabase> m_db;
    std::unique_ptr<test::SettableClock> m_clock;
    std::unique_ptr<test::RecordingSound> m_sound;
    QString m_connection;   // the server's, when the test crosses workstations

    QStringList queue() const { return test::mailQueueOf(*m_db, m_connection); }

    // The queue row's state, attempts and the server's answer.
    QStringList states() const
    {
        return test::tableOf(*m_db, QStringLiteral("select stato, tentativi, risposta from invii_mail order by id"),
                             m_connection);
    }

    // The deadline of everyone due at 10.30 with its address, and the settings naming the server.
    static void prepare(Tdm &dm, int smtpPort)
    {
        const test::SmtpServerSetup account;
        dm.run({test::mailSettings(smtpPort, account.user, account.password),
                insertDeadline({"Consiglio d''istituto", "10.30", "tutti", nullptr, "preside@scuola.example"})});
    }

    void at(int minutesAfterDue) { m_clock->set(dueMinute.addSecs(60 * minutesAfterDue).addMSecs(50)); }

    // One workstation whose mail the server refused when it fell due.
    struct Refused {
        test::SmtpServer refuser{refusing()};
        test::ScanStation station;
        bool settled = false;   // the first attempt is over

        explicit Refused(const test::TempDatabase &db) : station(db, thisPc)
        {
            prepare(*station.dm, refuser.port());
            station.scan.tick(dueMinute);
            settled = station.mailsSettled();
        }
        static test::SmtpServerSetup refusing()
        {
            test::SmtpServerSetup setup;
            setup.refusedRecipient = address;
            return setup;
        }
    };

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<test::SettableClock>(dueMinute.addMSecs(50));
        m_sound = std::make_unique<test::RecordingSound>();
        m_db = std::make_unique<test::TempDatabase>();
        m_connection.clear();
    }
    void cleanup()
    {
        m_db.reset();
        m_sound.reset();
        m_clock.reset();
    }

    // Refused when due: the window says so, the mail waits. Tried again
    // every five minutes, not before; once the server takes it, it is sent
    // and never again.
    void retriedUntilSent()
    {
        Refused refused(*m_db);
        QVERIFY(refused.settled);
        test::ScanStation &station = refused.station;
        QCOMPARE(station.windows.size(), 1);
        const QString error = station.windows.first()->memo_errore->toPlainText();
        QVERIFY2(error.startsWith(errorPrefix) && error.contains(QLatin1String("550"))
                     && error.endsWith(MailQueue::retryNote()),
                 qPrintable(error));
        QCOMPARE(queue(), QStringList{QStringLiteral("Consiglio d'istituto|preside@scuola.example|10.0.0.1|in attesa|1")});
        QVERIFY(states().first().contains(QLatin1String("550")));

        at(4);
        station.mails.retry();
        QVERIFY(station.mailsSettled());
        QCOMPARE(states().first().section(QLatin1Char('|'), 1, 1), QStringLiteral("1"));
        at(5);
        station.mails.retry();
        QVERIFY(station.mailsSettled());
        QCOMPARE(states().first().section(QLatin1Char('|'), 0, 1), QStringLiteral("in attesa|2"));

        test::SmtpServer server;
        station.dm->run(QStringLiteral("UPDATE parametri SET porta_smtp='%1'").arg(server.port()));
        QSignalSpy changed(&station.mails, &MailQueue::changed);
        at(10);
        station.mails.retry();
        QVERIFY(station.mailsSettled());
        QCOMPARE(states(), QStringList{QStringLiteral("inviata|3|250 Message accepted")});
        QCOMPARE(server.messages().size(), 1);
        QCOMPARE(server.messages().first().to, QStringList{address});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(station.notice.text(), PopupNotice::withClose(QStringLiteral("E' stata inviata una scadenza alla mail: ")
                                                               + address));
        at(30);
        station.mails.retry();
        QVERIFY(station.mailsSettled());
        QCOMPARE(server.messages().size(), 1);
        QCOMPARE(refused.refuser.messages().size(), 0);
    }

    // A server that offers no encryption, and the box for sending in clear
    // unticked (as the upgrade leaves it): the mail waits in the queue, and
    // the window, the log and a notice say what to do; the notice once an
    // hour at most. Once the box is ticked, the next try sends it.
    void waitsForEncryption()
    {
        test::SmtpServer server;
        test::ScanStation station(*m_db, thisPc);
        prepare(*station.dm, server.port());
        station.dm->run(QStringLiteral("UPDATE parametri SET invio_in_chiaro=NULL"));
        const QString why =
            QStringLiteral("il server SMTP 127.0.0.1 non offre una connessione cifrata (STARTTLS) e la password non "
                           "viene inviata in chiaro. La mail resta in coda: chiedere al fornitore della posta una "
                           "connessione cifrata (oppure usare la porta 465) o, sapendo che chiunque in rete potrà "
                           "leggere la password, spuntare \"Consenti invio senza cifratura\" in Parametri > Configura "
                           "invio Email.");
        station.scan.tick(dueMinute);
        QVERIFY(station.mailsSettled());
        QCOMPARE(station.windows.size(), 1);
        QCOMPARE(station.windows.first()->memo_errore->toPlainText(),
                 errorPrefix + why + QLatin1Char('\n') + MailQueue::retryNote());
        QCOMPARE(states(), QStringList{QStringLiteral("in attesa|1|") + why});
        QCOMPARE(station.notice.text(),
                 PopupNotice::withClose(QStringLiteral("Le mail delle scadenze non partono: ") + why.toHtmlEscaped()));
        QVERIFY(station.notice.isVisible());
        station.notice.hide();

        at(5);
        station.mails.retry();
        QVERIFY(station.mailsSettled());
        QCOMPARE(states(), QStringList{QStringLiteral("in attesa|2|") + why});
        QVERIFY(station.notice.isHidden());

        station.dm->run(QStringLiteral("UPDATE parametri SET invio_in_chiaro='S'"));
        at(10);
        station.mails.retry();
        QVERIFY(station.mailsSettled());
        QCOMPARE(states(), QStringList{QStringLiteral("inviata|3|250 Message accepted")});
        QCOMPARE(server.messages().size(), 1);
    }

    // Sending in clear allowed, as offices upgraded by an earlier version
    // have it: the server offers STARTTLS and the mail goes over TLS; the
    // settings remember it. A machine in the middle then strips the offer:
    // the mail is refused and waits, the password stays unsent.
    void strippedOfferRefused()
    {
        const test::ScopedVariable authority("VELMORA_SMTP_CA", test::certificateAuthority().toUtf8());
        test::SmtpServerSetup tls;
        tls.startTls = true;
        std::optional<test::SmtpServer> server(std::in_place, tls);
        const int port = server->port();
        test::ScanStation station(*m_db, thisPc);
        prepare(*station.dm, port);
        station.dm->run(insertDeadline({"Scrutini", "10.31", "tutti", nullptr, "preside@scuola.example"}));
        station.scan.tick(dueMinute);
        QVERIFY(station.mailsSettled());
        QCOMPARE(server->messages().size(), 1);
        QCOMPARE(test::tableOf(*m_db, QStringLiteral("select tls_visto from parametri")),
                 QStringList{QStringLiteral("127.0.0.1:%1").arg(port)});

        // The same address now answers through a relay that strips the offer.
        server.reset();
        const test::SmtpServer behind(tls);
        test::SmtpServerSetup relay;
        relay.port = port;
        relay.stripStartTlsTo = behind.port();
        const test::SmtpServer stripping(relay);
        station.scan.tick(dueMinute.addSecs(60));
        QVERIFY(station.mailsSettled());
        QCOMPARE(station.windows.size(), 2);
        const QString error = station.windows.last()->memo_errore->toPlainText();
        QVERIFY2(error.startsWith(errorPrefix + QStringLiteral("il server SMTP 127.0.0.1 offriva una connessione cifrata "
                                                              "(STARTTLS) e questa volta no")),
                 qPrintable(error));
        QCOMPARE(behind.messages().size(), 0);
        QCOMPARE(queue().last(), QStringLiteral("Scrutini|preside@scuola.example|10.0.0.1|in attesa|1"));
    }

    // A mail sent on a later try still carries its deadline as a calendar
    // event: its date, time, text and its own UID.
    void retriedMailCarriesItsEvent()
    {
        Refused refused(*m_db);
        QVERIFY(refused.settled);
        test::SmtpServer server;
        refused.station.dm->run(QStringLiteral("UPDATE parametri SET porta_smtp='%1'").arg(server.port()));
        at(5);
        refused.station.mails.retry();
        QVERIFY(refused.station.mailsSettled());
        QCOMPARE(server.messages().size(), 1);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("riprovata.eml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(server.messages().first().raw);
        file.close();
        const QJsonArray events = test::readCalendar(file.fileName()).value("events").toArray();
        QCOMPARE(events.size(), 1);
        const QJsonObject event = events[0].toObject();
        QCOMPARE(event.value("summary").toString(), QStringLiteral("Consiglio d'istituto"));
        QCOMPARE(event.value("start").toString(), QStringLiteral("2026-12-10T10:30:00+01:00"));
        QCOMPARE(QStringList{event.value("uid").toString()},
                 test::tableOf(*m_db, QStringLiteral("select s.uid from scadenze s join invii_mail m on m.id_scadenza = s.id")));
    }

    // Two workstations announce the same deadline of everyone, in the same
    // minute, while the server refuses; it takes mails again later and both
    // retry: one mail. The workstation that queued it retries after five
    // minutes; the other only once the first let a turn go by.
    void twoWorkstationsOneMail()
    {
        VELMORA_THROUGH_SERVER_OR_SKIP(*m_db, m_connection);
        test::SmtpServer refuser(Refused::refusing());
        test::ScanStation a(*m_db, thisPc, m_connection);
        test::ScanStation b(*m_db, otherPc, m_connection);
        prepare(*a.dm, refuser.port());
        a.scan.tick(dueMinute);
        QVERIFY(a.mailsSettled());
        b.scan.tick(dueMinute);
        QVERIFY(b.mailsSettled());
        QCOMPARE(a.windows.size(), 1);
        QCOMPARE(b.windows.size(), 1);
        // One mail in the queue, queued and tried by the first: the other
        // leaves it to it.
        QCOMPARE(queue(), QStringList{QStringLiteral("Consiglio d'istituto|preside@scuola.example|10.0.0.1|in attesa|1")});

        test::SmtpServer server;
        a.dm->run(QStringLiteral("UPDATE parametri SET porta_smtp='%1'").arg(server.port()));
        // The first is switched off: the other waits for its turn to go by.
        at(5);
        b.mails.retry();
        QVERIFY(b.mailsSettled());
        QCOMPARE(server.messages().size(), 0);
        at(10);
        b.mails.retry();
        QVERIFY(b.mailsSettled());
        a.mails.retry();
        QVERIFY(a.mailsSettled());
        QCOMPARE(server.messages().size(), 1);
        QCOMPARE(queue(), QStringList{QStringLiteral("Consiglio d'istituto|preside@scuola.example|10.0.0.1|inviata|2")});
        at(20);
        a.mails.retry();
        QVERIFY(a.mailsSettled());
        b.mails.retry();
        QVERIFY(b.mailsSettled());
        QCOMPARE(server.messages().size(), 1);
    }

    // While one workstation holds the mail's row (it is taking it), another
    // that tries it leaves it alone; once sent, nobody sends it again.
    void takenWithALock()
    {
        VELMORA_THROUGH_SERVER_OR_SKIP(*m_db, m_connection);
        test::SmtpServer server;
        test::ScanStation a(*m_db, thisPc, m_connection);
        test::ScanStation b(*m_db, otherPc, m_connection);
        prepare(*a.dm, server.port());
        a.dm->run(QStringLiteral("INSERT INTO invii_mail (id_scadenza, data, ora, scadenza, mail, pc, stato, creata, "
                                 "tentata, tentativi) SELECT id, data, ora, scadenza, mail, '10.0.0.1', 'in attesa', "
                                 "'2026-12-10 10:30:00', '2026-12-10 10:30:00', 1 FROM scadenze"));
        fb::ResultSet held;
        QVERIFY(a.dm->holdInSlot2(held, QStringLiteral("select stato from invii_mail WITH LOCK")));
        at(15);
        b.mails.retry();
        QVERIFY(b.mailsSettled());
        QCOMPARE(server.messages().size(), 0);
        QCOMPARE(queue().first().section(QLatin1Char('|'), 3), QStringLiteral("in attesa|1"));

        // The holder sends it meanwhile: the other, finding it sent, does nothing.
        a.dm->commitSlot2(QStringLiteral("UPDATE invii_mail SET stato='inviata'"));
        b.mails.retry();
        QVERIFY(b.mailsSettled());
        QCOMPARE(server.messages().size(), 0);
        QCOMPARE(queue().first().section(QLatin1Char('|'), 3), QStringLiteral("inviata|1"));
    }

    // Still refused after a day: given up, and never tried again.
    void givenUpAfterADay()
    {
        Refused refused(*m_db);
        QVERIFY(refused.settled);
        test::ScanStation &station = refused.station;
        at(23 * 60 + 59);
        station.mails.retry();
        QVERIFY(station.mailsSettled());
        QCOMPARE(states().first().section(QLatin1Char('|'), 0, 1), QStringLiteral("in attesa|2"));
        at(24 * 60);
        station.mails.retry();
        QVERIFY(station.mailsSettled());
        const QString last = states().first();
        QCOMPARE(last.section(QLatin1Char('|'), 0, 1), QStringLiteral("non inviata|2"));
        QVERIFY(last.contains(QLatin1String("550")));   // the last answer stays
        at(25 * 60);
        station.mails.retry();
        QVERIFY(station.mailsSettled());
        QCOMPARE(states().first(), last);
    }

    // The log: every mail with its deadline, address, last attempt, state
    // and the server's last answer, newest first; it follows the queue while
    // on screen.
    void logPage()
    {
        test::ScanStation station(*m_db, thisPc);
        station.dm->run({QStringLiteral("INSERT INTO invii_mail (id_scadenza, data, ora, scadenza, mail, pc, stato, "
                                        "creata, tentata, tentativi, risposta) VALUES (1, '12/09/2026', '08.00', 'Collegio', "
                                        "'a@scuola.example', '10.0.0.1', 'inviata', '2026-12-09 08:00:00', "
                                        "'2026-12-09 08:00:01', 1, '250 Message accepted')"),
                         QStringLiteral("INSERT INTO invii_mail (id_scadenza, data, ora, scadenza, mail, pc, stato, "
                                        "creata, tentata, tentativi, risposta) VALUES (2, '12/10/2026', '09.00', 'Scrutini', "
                                        "'b@scuola.example', '10.0.0.2', 'in attesa', '2026-12-10 09:00:00', "
                                        "'2026-12-10 09:05:00', 2, 'Login denied')"),
                         QStringLiteral("INSERT INTO invii_mail (id_scadenza, data, ora, scadenza, mail, pc, stato, "
                                        "creata, tentata, tentativi, risposta) VALUES (3, '12/08/2026', '07.00', 'Esami', "
                                        "'c@scuola.example', '10.0.0.1', 'non inviata', '2026-12-08 07:00:00', "
                                        "'2026-12-09 06:55:00', 288, 'Couldn''t connect to server')")});
        MailLogPage page(*station.dm);
        test::ScriptedDialogs dialogs;
        QVERIFY(page.open());
        page.show();
        const QAbstractItemModel &grid = *page.dbg_invii->model();
        QStringList titles;
        for (int c = 0; c < grid.columnCount(); ++c)
            titles << grid.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"SCADENZA", "DATA", "ORA", "INDIRIZZO", "ULTIMO TENTATIVO", "STATO",
                                      "RISPOSTA DEL SERVER"}));
        QStringList shown;
        for (int r = 0; r < grid.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid.columnCount(); ++c)
                cells << grid.index(r, c).data().toString();
            shown << cells.join(QLatin1Char('|'));
        }
        QCOMPARE(shown, (QStringList{
                            "Scrutini|10/12/2026|09.00|b@scuola.example|10/12/2026 09.05.00|in attesa|Login denied",
                            "Collegio|09/12/2026|08.00|a@scuola.example|09/12/2026 08.00.01|inviata|250 Message accepted",
                            "Esami|08/12/2026|07.00|c@scuola.example|09/12/2026 06.55.00|non inviata|Couldn't connect to server"}));
        QCOMPARE(page.GroupBox_invii->title(), QStringLiteral("REGISTRO INVII EMAIL"));
        QCOMPARE(page.dbg_invii->accessibleName(), QStringLiteral("REGISTRO INVII EMAIL"));
        QCOMPARE(page.bbt_aggiorna->text(), QStringLiteral("Aggiorna"));
        QCOMPARE(page.bbt_esci_invii->text(), QStringLiteral("Esci"));

        // A new attempt shows at the top, without asking.
        test::SmtpServer server;
        prepare(*station.dm, server.port());
        QObject::connect(&station.mails, &MailQueue::changed, &page, &MailLogPage::refresh);
        station.scan.tick(dueMinute);
        QVERIFY(station.mailsSettled());
        QCOMPARE(grid.rowCount(), 4);
        QCOMPARE(grid.index(0, 0).data().toString(), QStringLiteral("Consiglio d'istituto"));
        QCOMPARE(grid.index(0, 5).data().toString(), QStringLiteral("inviata"));

        // Not connected: the page is not shown.
        station.dm->disconnect();
        dialogs.ok();
        QVERIFY(!page.open());
        QCOMPARE(dialogs.texts().size(), 1);
        QVERIFY(dialogs.texts().first().startsWith(QStringLiteral("warning: Database non connesso!!!")));
        VERIFY_DIALOGS_DONE(dialogs);
    }
};

QTEST_MAIN(TestMailQueue)
#include "test_mail_queue.moc"
