// The SMTP client against a real server on loopback: what arrives, and how
// every kind of failure comes back as velmora::Error.
#include "CalendarReader.h"
#include "MimeDecode.h"
#include "SmtpServer.h"
#include "calendar/DeadlineEvents.h"
#include "calendar/Ics.h"
#include "mail/MailMessage.h"
#include "mail/SmtpClient.h"
#include "platform/Error.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

using namespace velmora;

namespace {

// Used both as the envelope sender and as the From address; the Message-ID pattern in delivered
// expects this address's domain, scuola.example.it.
const QString senderAddress = QStringLiteral("segreteria@scuola.example.it");

// Builds a client aimed at the loopback port of the given test server, logging in with that
// server's own user and password, so a send succeeds unless a test changes a setting. The client
// is returned by value, so each test can alter its copy without touching another's.
mail::SmtpClient clientFor(const test::SmtpServer &server)
{
    mail::SmtpClient client;
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(server.port());
    client.setUser(server.setup().user);
    client.setPassword(server.setup().password);
    // The test server offers no STARTTLS.
    client.setAllowPlain(true);
    return client;
}

// Only the recipients vary; sender, subject and body are fixed, so tests that care only about
// delivery or failure share one message.
mail::MailMessage simpleMessage(const QString &recipients)
{
    mail::MailMessage message;
    message.setSender(senderAddress, QStringLiteral("Segreteria"));
    message.setRecipients(recipients);
    message.setSubject(QStringLiteral("AVVISO/SCADENZA"));
    message.setBody(QStringLiteral("Consegna registri"));
    return message;
}

// Runs the send that must fail and gives the error's text; prints how long
// the failure took.
QString failureOf(mail::SmtpClient client, const mail::MailMessage &message, qint64 *elapsedMs = nullptr)
{
    // Timing starts before the send so that the failure's whole duration counts, including any
    // wait for a timeout.
    QElapsedTimer timer;
    timer.start();
    try {
        client.send(message);
    } catch (const Error &e) {
        // The elapsed time printed here and the one stored below are two separate readings, so
        // they can differ by a millisecond or so.
        qInfo("failed after %lld ms: %s", static_cast<long long>(timer.elapsed()), qPrintable(e.text()));
        if (elapsedMs)
            *elapsedMs = timer.elapsed();
        return e.text();
    }
    // No exception means the send succeeded. The empty string then makes any QCOMPARE against an
    // expected error fail, and *elapsedMs stays as the caller set it.
    return {};
}

// Finds a loopback port with nothing listening: listen() without a port lets the system pick a
// free one, which is read and then released. Returns 0 if listening fails, which unreachablePort
// checks before use.
int closedLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    const int port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

class TestMailSmtp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // In each body a lone \r separates lines, and bodyLines is what the decoded mail must hold.
    // For example, "Inizio\rConsegna registri\r\rFine" gives four lines, the third empty.
    void delivered_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QStringList>("envelope");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("bodyLines");

        // These pieces already contain \r\n. Joined with \r, the expected lines show that \r\n
        // counts as one break, not two.
        const QString opening = QStringLiteral("Gentile collega,\r\nsi ricorda la scadenza:");
        const QString closing = QStringLiteral("Cordiali saluti\r\nLa segreteria");
        QTest::newRow("default subject")
            << QStringLiteral("AVVISO/SCADENZA") << QStringLiteral("Segreteria")
            << QStringLiteral("preside@scuola.example.it")
            << QStringList{"preside@scuola.example.it"}
            << QStringLiteral("Inizio\rConsegna registri\r\rFine")
            << QStringList{"Inizio", "Consegna registri", "", "Fine"};
        // A long subject and a sender name with accents, dashes and guillemets can only reach the
        // header in encoded form, so the decoded comparison checks that they come back unchanged.
        QTest::newRow("custom subject, accents, several lines")
            << QStringLiteral("Promemoria: scrutini del 1° quadrimestre – è richiesta la presenza "
                              "di tutti i docenti, perché la seduta è unica")
            << QStringLiteral("Istituto Comprensivo «Giosuè Carducci» – Segreteria")
            << QStringLiteral("docenti@scuola.example.it")
            << QStringList{"docenti@scuola.example.it"}
            << opening + u'\r' + QStringLiteral("Scrutini: lunedì alle 15.00, aula magna") + QStringLiteral("\r\r") + closing
            << QStringList{"Gentile collega,", "si ricorda la scadenza:",
                           "Scrutini: lunedì alle 15.00, aula magna", "", "Cordiali saluti",
                           "La segreteria"};
        // A body that starts with \r must keep its empty first line.
        QTest::newRow("empty opening text")
            << QStringLiteral("AVVISO/SCADENZA") << QStringLiteral("Segreteria")
            << QStringLiteral("preside@scuola.example.it")
            << QStringList{"preside@scuola.example.it"}
            << QStringLiteral("\rVersamento contributi\r\rFine")
            << QStringList{"", "Versamento contributi", "", "Fine"};
        // Recipients are separated by both ";" and ",", with spaces, and give three envelope
        // addresses. Lines starting with dots must survive SMTP dot handling. "è lunga " repeated
        // 300 times is 2400 characters, well over the 998 limit checked below, so the client must
        // wrap or encode the line and the decoder must join it again.
        QTest::newRow("several recipients, dots and long line")
            << QStringLiteral("Avviso") << QStringLiteral("Segreteria")
            << QStringLiteral("preside@scuola.example.it; dsga@scuola.example.it, vicario@scuola.example.it")
            << QStringList{"preside@scuola.example.it", "dsga@scuola.example.it", "vicario@scuola.example.it"}
            << QStringLiteral(".\r..inizio\r") + QStringLiteral("è lunga ").repeated(300)
            << QStringList{".", "..inizio", QStringLiteral("è lunga ").repeated(300)};
    }
    void delivered()
    {
        QFETCH(QString, subject);
        QFETCH(QString, name);
        QFETCH(QString, recipients);
        QFETCH(QStringList, envelope);
        QFETCH(QString, body);
        QFETCH(QStringList, bodyLines);

        // A fresh server for each row, so messages() holds only this row's mail.
        test::SmtpServer server;
        mail::MailMessage message;
        message.setSender(senderAddress, name);
        message.setRecipients(recipients);
        message.setSubject(subject);
        message.setBody(body);
        clientFor(server).send(message);

        const QList<test::ReceivedMail> received = server.messages();
        QCOMPARE(received.size(), 1);
        const test::ReceivedMail &mail = received.first();
        QCOMPARE(mail.from, senderAddress);
        // The envelope must list each address on its own, while the To header compared below keeps
        // the recipients text exactly as typed, separators included.
        QCOMPARE(mail.to, envelope);
        // The raw message must use CRLF throughout and stay within the 998-character line limit,
        // whatever line ends and lengths the body had.
        QVERIFY(test::onlyCrlfLineEnds(mail.raw));
        QVERIFY(test::longestLine(mail.raw) <= 998);

        const test::DecodedMail decoded = test::decodeMail(mail.raw);
        QCOMPARE(decoded.field("Subject"), subject);
        const test::Mailbox from = test::mailbox(decoded.field("From"));
        QCOMPARE(from.name, name);
        QCOMPARE(from.address, senderAddress);
        QCOMPARE(decoded.field("To"), recipients);
        // The Date header must parse as an RFC 2822 date.
        QVERIFY(QDateTime::fromString(decoded.field("Date"), Qt::RFC2822Date).isValid());
        // The ID must be angle brackets around one local part without "@" or ">", then the
        // sender's domain.
        static const QRegularExpression messageId(QStringLiteral("^<[^@>]+@scuola\\.example\\.it>$"));
        QVERIFY2(messageId.match(decoded.field("Message-ID")).hasMatch(),
                 qPrintable(decoded.field("Message-ID")));
        QCOMPARE(decoded.bodyLines, bodyLines);
    }

    // A part after the body: the message becomes multipart/mixed, the body
    // its first part as it was, the calendar the second, as Python's email
    // package and python3-icalendar read them.
    void calendarPart()
    {
        test::SmtpServer server;
        mail::MailMessage message = simpleMessage(QStringLiteral("preside@scuola.example.it"));
        message.setBody(QStringLiteral("Gentile preside,\rConsegna registri, è l'ultimo giorno\r\rLa segreteria"));
        // One deadline event for 28 March 2027 at "10.00"; the summary keeps its accent and
        // apostrophe, which must survive the trip through the mail.
        const calendar::Event event =
            calendar::deadlineEvent({QStringLiteral("scadenza-9@velmora"), QDate(2027, 3, 28), QStringLiteral("10.00"),
                                     QStringLiteral("Consegna registri, è l'ultimo giorno"), 0, QDateTime(), false});
        // The calendar goes in as a second part with its content type, the ICS text and a file
        // name, which turns the message into multipart/mixed.
        message.addPart("text/calendar; charset=UTF-8; method=PUBLISH",
                        calendar::icsText({event}, QDateTime::currentDateTime(), calendar::Method::Publish),
                        QStringLiteral("scadenza.ics"));
        clientFor(server).send(message);
        const QList<test::ReceivedMail> received = server.messages();
        QCOMPARE(received.size(), 1);
        QVERIFY(test::onlyCrlfLineEnds(received[0].raw));
        QVERIFY(test::longestLine(received[0].raw) <= 998);

        // The received bytes go to a temporary .eml file because test::readCalendar reads from a
        // file name.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("arrivata.eml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(received[0].raw);
        file.close();
        const QJsonObject read = test::readCalendar(file.fileName());
        QCOMPARE(read.value("multipart").toString(), QStringLiteral("multipart/mixed"));
        const QJsonArray parts = read.value("parts").toArray();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].toObject().value("type").toString(), QStringLiteral("text/plain"));
        // The first part keeps the body as it was, with each lone \r turned into CRLF, so the
        // empty line before "La segreteria" remains.
        QCOMPARE(parts[0].toObject().value("text").toString(),
                 QStringLiteral("Gentile preside,\r\nConsegna registri, è l'ultimo giorno\r\n\r\nLa segreteria"));
        QCOMPARE(parts[1].toObject().value("type").toString(), QStringLiteral("text/calendar"));
        QCOMPARE(parts[1].toObject().value("method").toString(), QStringLiteral("PUBLISH"));
        QCOMPARE(parts[1].toObject().value("filename").toString(), QStringLiteral("scadenza.ics"));
        QCOMPARE(read.value("method").toString(), QStringLiteral("PUBLISH"));
        const QJsonArray events = read.value("events").toArray();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].toObject().value("summary").toString(), QStringLiteral("Consegna registri, è l'ultimo giorno"));
        // The start is expected in local time with an explicit offset.
        QCOMPARE(events[0].toObject().value("start").toString(), QStringLiteral("2027-03-28T10:00:00+02:00"));
        // Without parts the message stays one text part, as before.
        QVERIFY(!simpleMessage(QStringLiteral("a@b.it")).toWire().contains("multipart"));
    }

    // With a user name the password never crosses the network in clear: a
    // server that offers no STARTTLS is left before the login, unless the
    // office allowed sending in clear.
    void clearOnlyWhenAllowed()
    {
        test::SmtpServer server;
        mail::SmtpClient client = clientFor(server);
        // With a user name set and no STARTTLS offered, the send must stop before login when
        // sending in clear is not allowed.
        client.setAllowPlain(false);
        const QString text = failureOf(client, simpleMessage(QStringLiteral("preside@scuola.example.it")));
        QCOMPARE(text, QStringLiteral("il server SMTP 127.0.0.1 non offre una connessione cifrata (STARTTLS) e la "
                                      "password non viene inviata in chiaro. La mail resta in coda: chiedere al "
                                      "fornitore della posta una connessione cifrata (oppure usare la porta 465) o, "
                                      "sapendo che chiunque in rete potrà leggere la password, spuntare \"Consenti "
                                      "invio senza cifratura\" in Parametri > Configura invio Email."));
        // Nothing reached the server, so the mail stays with the client.
        QVERIFY(server.messages().isEmpty());

        // The same client, once allowed, delivers over the unencrypted connection.
        client.setAllowPlain(true);
        client.send(simpleMessage(QStringLiteral("preside@scuola.example.it")));
        QVERIFY(!client.encrypted());
        QCOMPARE(server.messages().size(), 1);
    }

    // A server that offers STARTTLS gets the password over TLS, with its
    // certificate checked; when a machine on the way strips the offer, the
    // consent to send in clear would give the password away: a server that
    // offered TLS before is required to again, and the refusal says why.
    void strippedOfferRefused()
    {
        // This server offers STARTTLS; the certificate authority set below lets the client verify
        // the server's certificate.
        test::SmtpServerSetup setup;
        setup.startTls = true;
        test::SmtpServer server(setup);
        mail::SmtpClient client = clientFor(server);
        client.setCertificateAuthority(test::certificateAuthority());
        client.send(simpleMessage(QStringLiteral("preside@scuola.example.it")));
        // encrypted() reports that the last send went over TLS.
        QVERIFY(client.encrypted());
        QCOMPARE(server.messages().size(), 1);

        // A second server relays to the first without offering STARTTLS, standing in for a machine
        // on the way that strips the offer.
        test::SmtpServerSetup relay;
        relay.stripStartTlsTo = server.port();
        const test::SmtpServer stripping(relay);
        client.setPort(stripping.port());
        // What the memory stops: with the consent alone, the stripped offer
        // is obeyed and the password crosses in clear.
        client.send(simpleMessage(QStringLiteral("preside@scuola.example.it")));
        QVERIFY(!client.encrypted());
        // The count on the real server rises to two, showing the relay passed the mail through in
        // clear.
        QCOMPARE(server.messages().size(), 2);

        // Once the client knows this server offered TLS before, a connection that lacks the offer
        // is refused even though sending in clear is allowed.
        client.setOfferedTlsBefore(true);
        QCOMPARE(failureOf(client, simpleMessage(QStringLiteral("preside@scuola.example.it"))),
                 QStringLiteral("il server SMTP 127.0.0.1 offriva una connessione cifrata (STARTTLS) e questa volta "
                                "no: qualcuno in rete potrebbe averla tolta per leggere la password, che perciò non è "
                                "stata inviata. La mail resta in coda. Se il fornitore della posta ha davvero tolto la "
                                "cifratura, chiedergli di rimetterla."));
        // Still two: the refused mail never reached the real server.
        QCOMPARE(server.messages().size(), 2);
        // Through the server itself it goes again, over TLS.
        client.setPort(server.port());
        client.send(simpleMessage(QStringLiteral("preside@scuola.example.it")));
        QVERIFY(client.encrypted());
    }

    // A control character in the sender's address would add headers of its
    // own to the mail: refused before any connection.
    void senderWithLineBreak()
    {
        test::SmtpServer server;
        mail::MailMessage message = simpleMessage(QStringLiteral("preside@scuola.example.it"));
        // The \r\n followed by a Bcc line is what the client must reject.
        message.setSender(QStringLiteral("segreteria@scuola.example.it\r\nBcc: tutti@altrove.example"),
                          QStringLiteral("Segreteria"));
        QCOMPARE(failureOf(clientFor(server), message),
                 QStringLiteral("l'indirizzo email del mittente contiene un carattere non ammesso (per esempio un a "
                                "capo): correggerlo in Parametri > Configura invio Email."));
        // The refusal happens before any mail reaches the server.
        QVERIFY(server.messages().isEmpty());
    }

    void loginRefused()
    {
        test::SmtpServer server;
        mail::SmtpClient client = clientFor(server);
        // Only the password is wrong; the user and server are right, so the error must come from
        // the login step.
        client.setPassword(QStringLiteral("sbagliata"));
        const QString text = failureOf(client, simpleMessage(QStringLiteral("preside@scuola.example.it")));
        // The error carries both the server's reply text and its 535 code.
        QVERIFY2(text.contains(QStringLiteral("Login denied")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("535")), qPrintable(text));
        QVERIFY(server.messages().isEmpty());
    }

    void unreachablePort()
    {
        const int port = closedLoopbackPort();
        // Zero would mean the probe could not listen, which would leave no port to test.
        QVERIFY(port != 0);
        // Built by hand, without a server, so the connection itself is refused.
        mail::SmtpClient client;
        client.setHost(QStringLiteral("127.0.0.1"));
        client.setPort(port);
        client.setUser(QStringLiteral("segreteria"));
        client.setPassword(QStringLiteral("x"));
        qint64 elapsed = 0;
        const QString text = failureOf(client, simpleMessage(QStringLiteral("preside@scuola.example.it")), &elapsed);
        // The error names the port that refused, so the settings at fault can be found.
        QVERIFY2(text.contains(QString::number(port)), qPrintable(text));
        QVERIFY(elapsed < 10000); // only to catch a hang
    }

    void refusedRecipient_data()
    {
        QTest::addColumn<QString>("recipients");
        QTest::newRow("the only one") << QStringLiteral("nessuno@scuola.example.it");
        QTest::newRow("one of two")
            << QStringLiteral("preside@scuola.example.it; nessuno@scuola.example.it");
    }
    void refusedRecipient()
    {
        QFETCH(QString, recipients);
        test::SmtpServerSetup setup;
        // The server rejects only this address at RCPT.
        setup.refusedRecipient = QStringLiteral("nessuno@scuola.example.it");
        test::SmtpServer server(setup);
        const QString text = failureOf(clientFor(server), simpleMessage(recipients));
        // The server's reply is passed on verbatim. In "one of two", the accepted recipient gets
        // nothing either: one refused address stops the whole send.
        QVERIFY2(text.contains(QStringLiteral("550 5.1.1 Recipient refused")), qPrintable(text));
        QVERIFY(server.messages().isEmpty());
    }

    void silentServer_data()
    {
        QTest::addColumn<test::SmtpBehaviour>("behaviour");
        QTest::newRow("no greeting") << test::SmtpBehaviour::SilentAtGreeting;
        QTest::newRow("no answer to the data") << test::SmtpBehaviour::SilentAfterData;
    }
    void silentServer()
    {
        QFETCH(test::SmtpBehaviour, behaviour);
        test::SmtpServerSetup setup;
        setup.behaviour = behaviour;
        test::SmtpServer server(setup);
        mail::SmtpClient client = clientFor(server);
        // A short timeout keeps the test quick; a silent server must end in a timeout error, not a
        // hang.
        client.setTimeoutMs(3000);
        qint64 elapsed = 0;
        const QString text = failureOf(client, simpleMessage(QStringLiteral("preside@scuola.example.it")), &elapsed);
        // Either the English or the Italian wording for a timeout is accepted, in any case.
        static const QRegularExpression timedOut(QStringLiteral("timed out|tempo scaduto"), QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(text.contains(timedOut), qPrintable(text));
        QVERIFY(elapsed < 10000); // only to catch a hang
    }

    void invalidSettings_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("expected");
        // Port 0 and port 70000 are both refused, and each message repeats the number given.
        QTest::newRow("port zero") << QStringLiteral("127.0.0.1") << 0
                                   << QStringLiteral("a@x.it") << QStringLiteral("Porta SMTP non valida: 0");
        QTest::newRow("port too high") << QStringLiteral("127.0.0.1") << 70000
                                       << QStringLiteral("a@x.it") << QStringLiteral("Porta SMTP non valida: 70000");
        // A host of spaces only is refused, and the message quotes it as given.
        QTest::newRow("no host") << QStringLiteral("  ") << 25
                                 << QStringLiteral("a@x.it") << QStringLiteral("Server SMTP non valido: \"  \"");
        // A recipients text with only a separator and spaces yields no address.
        QTest::newRow("no recipient") << QStringLiteral("127.0.0.1") << 25
                                      << QStringLiteral(" ; ") << QStringLiteral("Nessun indirizzo di destinazione");
    }
    void invalidSettings()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, recipients);
        QFETCH(QString, expected);
        // No user and no running server. If the client tried to connect, the error text would
        // differ, so an exact match shows these checks run before any connection.
        mail::SmtpClient client;
        client.setHost(host);
        client.setPort(port);
        QCOMPARE(failureOf(client, simpleMessage(recipients)), expected);
    }
};

// A test main without a GUI application, which is enough for sockets and the event loop these
// tests use.
QTEST_GUILESS_MAIN(TestMailSmtp)
#include "test_mail_smtp.moc"
