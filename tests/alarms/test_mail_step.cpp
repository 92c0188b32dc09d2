// The mail step against a real SMTP server on loopback: the message as it
// arrives, the notice after a send, and the error line of every failure.
#include "CalendarReader.h"
#include "MimeDecode.h"
#include "ScriptedDialogs.h"
#include "SmtpServer.h"
#include "TempDatabase.h"
#include "SettableClock.h"
#include "alarms/MailStep.h"
#include "db/CalendarRows.h"
#include "db/Sql.h"
#include "db/Upgrade.h"
#include "widgets/PopupNotice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QHostAddress>
#include <QScreen>
#include <QTcpServer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// Runs mailDeadline against an SmtpServer listening on loopback, using one TempDatabase that all
// tests share and that initTestCase fills with the settings table and one deadline. Each test
// builds a Station, which replaces the single settings row so that it points at that test's server
// port, then calls the mail step. A successful send also shows the popup notice; a failed one
// returns the error line. Received mails are checked either as decoded MIME or through received(),
// which writes the raw bytes to a temporary file and reads them back as JSON. Settings changes
// made by one row last only until the next Station replaces the row.
const QString senderAddress = QStringLiteral("segreteria@scuola.example.it");
const QString senderName = QStringLiteral("Segreteria dell'Istituto");
const QString recipient = QStringLiteral("preside@scuola.example.it");
const QString deadline = QStringLiteral("Consegna registri dell'anno");
// The deadline the mail tells of, on the first day of summer time: the
// first row of the database.
const MailedDeadline due{1, QDate(2027, 3, 28), QStringLiteral("10.00"), deadline};
// Every failure line starts with this prefix. The refused, unreachable and silent-server tests
// match only the prefix plus, where it is fixed, a reply code or the port, not the whole line.
const QString prefix = QStringLiteral("ERRORE INVIO MAIL: ");

// Rebuilds the exact rich text expected in the notice after a send: a close link with href
// "close", a heading, then the fixed sentence ending in the recipient string exactly as passed.
// With two recipients, the string keeps its "; " separator.
QString noticeFor(const QString &address)
{
    return QStringLiteral("<B><a href=\"close\">CHIUDI</a></B><BR><BR><B>VELMORA:</B><BR>"
                          "E' stata inviata una scadenza alla mail: ")
           + address;
}

// Finds a loopback port with nothing listening: it binds an ephemeral port, reads its number, then
// closes the listener so that connecting there is refused. Returns 0 if binding fails, which
// unreachablePort rejects.
int closedLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// A workstation on the shared database, whose settings row names the server
// at this port with the given account; subject null, opening "Inizio",
// closing "Fine".
struct Station {
    // Borrowed, not owned: the TempDatabase must outlive the Station.
    const TempDatabase &db;
    std::unique_ptr<Tdm> dm;
    // Declared after dm, so it is built after the connection and destroyed before it.
    PopupNotice notice;

    // Deletes and reinserts the settings row, so every Station starts from the same values
    // whatever an earlier test changed. porta_smtp is stored as quoted text, which is why
    // settingsUnusable can set it to '2x'. invio_in_chiaro 'S' allows the password in clear, and
    // that is needed here because the test server offers no TLS. Only the login row of refused
    // passes a password other than the setup's default.
    Station(const TempDatabase &database, int port, const QString &password = SmtpServerSetup().password)
        : db(database), dm(database.connect(QStringLiteral("10.0.0.1")))
    {
        // A fresh default setup supplies the user name the SmtpServer expects.
        const SmtpServerSetup account;
        db.exec({QStringLiteral("DELETE FROM parametri"),
                 QStringLiteral("INSERT INTO parametri (smtp, porta_smtp, user_name, pw, mail_mitt, nome_mitt, oggetto, "
                                "msg_inizio, msg_fine, invio_in_chiaro) VALUES ('127.0.0.1', '%1', '%2', '%3', '%4', '%5', null, 'Inizio', "
                                "'Fine', 'S')")
                     .arg(QString::number(port), testo_sql(account.user), testo_sql(password), testo_sql(senderAddress),
                          testo_sql(senderName))});
    }

    // The error line, empty when the mail went out (and the notice showed it).
    QString mail(const QString &recipients = recipient, int timeoutMs = 30000, const MailedDeadline &mailed = due)
    {
        // timeoutMs is passed straight through. silentServer gives 3000 to show that a short bound
        // is honoured instead of the 30000 default.
        const MailResult result = mailDeadline(*dm, recipients, mailed, timeoutMs);
        // Kept on failure too, so a test can inspect the server's reply.
        answer = result.answer;
        if (!result.sent)
            return result.errorLine();
        // The notice is shown only after a sent mail, so every failure test can check that it
        // stayed hidden.
        showMailed(notice, {recipients});
        return {};
    }

    QString answer;   // the server's reply, or the error's text

    // findChild returns the first QTextBrowser among the notice's children, or null if there is
    // none. The notice test and linkBackgrounds dereference it directly.
    QTextBrowser *browser() const { return notice.findChild<QTextBrowser *>(); }
};

// The mail the server received as number `index`, read as a mail program
// reads it.
QJsonObject received(const SmtpServer &server, int index = 0)
{
    // Works on a copy of the server's messages. An index past the end yields an empty object, so a
    // missing mail shows up as failed comparisons rather than a crash.
    const QList<ReceivedMail> mails = server.messages();
    if (mails.size() <= index)
        return {};
    // The directory is removed when it goes out of scope, so readCalendar has to read the file
    // within this call, which it does as the return expression.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("scadenza.eml")));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(mails[index].raw);
    file.close();
    // The path goes to readCalendar; the JSON it returns carries multipart, parts, method and
    // events, as calendarPart reads them.
    return readCalendar(file.fileName());
}

// The failing step, timed; the time is printed, not asserted closely.
QString timedFailure(Station &station, int timeoutMs, qint64 &elapsed)
{
    // elapsed is an out parameter so that each caller asserts its own bound: under 10000 ms for
    // the closed port, under 15000 ms for a silent server given 3000.
    QElapsedTimer timer;
    timer.start();
    const QString line = station.mail(recipient, timeoutMs);
    elapsed = timer.elapsed();
    qInfo("error line after %lld ms: %s", static_cast<long long>(elapsed), qPrintable(line));
    return line;
}

// The backgrounds of the notice's text that belongs to the link.
QList<Qt::BrushStyle> linkBackgrounds(const QTextBrowser *browser, const QString &href)
{
    // Walks every block and fragment and collects the background style of each fragment whose
    // anchor is href. A link split into several fragments would give several entries, so comparing
    // with a one-element list also checks that the link is a single fragment.
    QList<Qt::BrushStyle> styles;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorHref() == href)
                styles << it.fragment().charFormat().background().style();
    return styles;
}

} // namespace

// Shares one database across every test. Station rewrites the settings before each use, and the
// only deadline added by a test is deleted again by that test.
class TestMailStep : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;

private Q_SLOTS:
    void initTestCase()
    {
        m_db = std::make_unique<TempDatabase>();
        // Must run before the insert because it creates the tables on this connection.
        upgradeOnConnect(*m_db->connect(QStringLiteral("10.0.0.1")));   // makes the settings table
        // The date is written month first. The row must match `due` (first id, time 10.00, same
        // text), because calendarPart compares the mail with the export of id=1.
        m_db->exec({QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, mail, pc) VALUES ('03/28/2027', '10.00', '%1', "
                                   "'%2', '10.0.0.1')")
                        .arg(testo_sql(deadline), recipient)});
    }
    void cleanupTestCase() { m_db.reset(); }

    void delivered_data()
    {
        // Applied after the Station is built, since building it rewrites the settings row; an
        // empty string means no change.
        QTest::addColumn<QString>("change");      // a statement on the settings row, or none
        QTest::addColumn<QString>("recipients");
        // The envelope recipients the server saw, which can differ from the To header.
        QTest::addColumn<QStringList>("envelope");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QStringList>("body");

        // The body lines: the opening, the deadline text, a blank separator, then the closing.
        const QStringList plain{"Inizio", deadline, "", "Fine"};
        const QStringList one{recipient};
        QTest::newRow("null subject") << QString() << recipient << one << "AVVISO/SCADENZA" << plain;
        // An empty subject falls back to the same default as a null one.
        QTest::newRow("empty subject") << "UPDATE parametri SET oggetto=''" << recipient << one << "AVVISO/SCADENZA" << plain;
        QTest::newRow("custom subject")
            << "UPDATE parametri SET oggetto='Promemoria dell''ufficio: è in scadenza'" << recipient << one
            << "Promemoria dell'ufficio: è in scadenza" << plain;
        // The C++ escapes put a bare LF in the opening and a CR LF in the closing. Both are split
        // into separate body lines.
        QTest::newRow("texts of several lines")
            << "UPDATE parametri SET msg_inizio='Gentile collega,\nsi ricorda:', msg_fine='Cordiali saluti\r\nLa segreteria'"
            << recipient << one << "AVVISO/SCADENZA"
            << QStringList{"Gentile collega,", "si ricorda:", deadline, "", "Cordiali saluti", "La segreteria"};
        QTest::newRow("empty opening") << "UPDATE parametri SET msg_inizio=''" << recipient << one << "AVVISO/SCADENZA"
                                       << QStringList{"", deadline, "", "Fine"};
        // With both texts null, the expected lines stop at the blank separator: no line is added
        // for the closing.
        QTest::newRow("null opening and closing read as empty")
            << "UPDATE parametri SET msg_inizio=null, msg_fine=null" << recipient << one << "AVVISO/SCADENZA"
            << QStringList{"", deadline, ""};
        // "; " splits the string into two envelope addresses, while the To header and the notice
        // keep the string as typed.
        QTest::newRow("two recipients, text unchanged")
            << QString() << "preside@scuola.example.it; dsga@scuola.example.it"
            << QStringList{"preside@scuola.example.it", "dsga@scuola.example.it"} << "AVVISO/SCADENZA" << plain;
    }
    void delivered()
    {
        QFETCH(QString, change);
        QFETCH(QString, recipients);
        QFETCH(QStringList, envelope);
        QFETCH(QString, subject);
        QFETCH(QStringList, body);

        // A fresh server for each row, so messages() holds only this row's mail.
        SmtpServer server;
        Station station(*m_db, server.port());
        if (!change.isEmpty())
            station.db.exec({change});
        // Nothing is scripted, so VERIFY_DIALOGS_DONE checks that the step ran its course without
        // any scripted dialog left over.
        ScriptedDialogs dialogs;
        QCOMPARE(station.mail(recipients), QString());
        VERIFY_DIALOGS_DONE(dialogs);
        // The step must leave t_par closed after sending; settingsUnusable checks the same after a
        // failure.
        QVERIFY(!station.dm->t_par.isOpen());
        QCOMPARE(station.answer, QStringLiteral("250 Message accepted"));

        const QList<ReceivedMail> received = server.messages();
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().from, senderAddress);
        QCOMPARE(received.first().to, envelope);
        // Decoding the headers lets the accented subject of the custom row compare as plain text.
        const DecodedMail decoded = decodeMail(received.first().raw);
        QCOMPARE(decoded.field("Subject"), subject);
        // Splits the From header into display name and address, so the name with its apostrophe is
        // checked on its own.
        const Mailbox from = mailbox(decoded.field("From"));
        QCOMPARE(from.name, senderName);
        QCOMPARE(from.address, senderAddress);
        QCOMPARE(decoded.field("To"), recipients);
        QCOMPARE(decoded.bodyLines, body);
        // Exactly two parts, in this order: the text, then the calendar attachment named
        // scadenza.ics, both in UTF-8.
        QCOMPARE(decoded.partTypes, (QStringList{"text/plain; charset=UTF-8",
                                                 "text/calendar; charset=UTF-8; method=PUBLISH; name=\"scadenza.ics\""}));

        QCOMPARE(station.notice.text(), noticeFor(recipients));
    }

    // The mail as a mail program reads it (Python's email package): the text
    // as before, then the deadline as an event to add to a calendar,
    // published by the sender, with the same UID and SEQUENCE as the
    // calendar export writes (python3-icalendar), its text as description,
    // and an alarm only while its moment is ahead.
    void calendarPart_data()
    {
        // The time the mail goes out, and the number of alarms expected in the event for that
        // time.
        QTest::addColumn<QDateTime>("sent");
        QTest::addColumn<int>("alarms");
        QTest::newRow("the day before") << QDateTime(QDate(2027, 3, 27), QTime(10, 0)) << 1;
        // Five seconds into the deadline's own minute already counts as not ahead, so the event
        // carries no alarm.
        QTest::newRow("in its minute: the alarm would be due") << QDateTime(QDate(2027, 3, 28), QTime(10, 0, 5)) << 0;
        // An hour after the deadline, as when a send is retried: no alarm either.
        QTest::newRow("tried again an hour later") << QDateTime(QDate(2027, 3, 28), QTime(11, 0)) << 0;
    }
    void calendarPart()
    {
        QFETCH(QDateTime, sent);
        QFETCH(int, alarms);
        // The alarm count depends on `sent`, which this clock supplies while it is in scope.
        SettableClock clock(sent);
        SmtpServer server;
        Station station(*m_db, server.port());
        QCOMPARE(station.mail(), QString());
        const QJsonObject read = received(server);
        QCOMPARE(read.value("multipart").toString(), QStringLiteral("multipart/mixed"));
        const QJsonArray parts = read.value("parts").toArray();
        QCOMPARE(parts.size(), 2);
        // The text part joins its lines with CR LF: opening, deadline, empty line, closing.
        QCOMPARE(parts[0].toObject().value("text").toString(), QStringLiteral("Inizio\r\n") + deadline + QStringLiteral("\r\n\r\nFine"));
        QCOMPARE(parts[1].toObject().value("type").toString(), QStringLiteral("text/calendar"));
        QCOMPARE(parts[1].toObject().value("method").toString(), QStringLiteral("PUBLISH"));
        // PUBLISH appears both as the part's parameter and inside the calendar itself.
        QCOMPARE(read.value("method").toString(), QStringLiteral("PUBLISH"));
        const QJsonArray events = read.value("events").toArray();
        QCOMPARE(events.size(), 1);
        const QJsonObject event = events[0].toObject();
        QCOMPARE(event.value("summary").toString(), deadline);
        QCOMPARE(event.value("description").toString(), deadline);
        // The start keeps the stored wall time 10.00 with the summer offset of the deadline's own
        // day, even in the row sent the day before.
        QCOMPARE(event.value("start").toString(), QStringLiteral("2027-03-28T10:00:00+02:00"));
        QCOMPARE(event.value("alarms").toArray().size(), alarms);
        QCOMPARE(event.value("organizer").toString(), QStringLiteral("mailto:") + senderAddress);
        QCOMPARE(event.value("organizer_cn").toString(), senderName);
        // Reads the same row through the calendar export, filtered on id=1, so the mail and the
        // export must agree on UID and SEQUENCE.
        const calendar::Event exported = calendarRows::deadlines(*station.dm, QStringLiteral("id=1")).value(0);
        QCOMPARE(event.value("uid").toString(), exported.uid);
        QCOMPARE(event.value("sequence").toInteger(), exported.sequence);
        // Rules out both sides agreeing only because each left SEQUENCE at zero.
        QVERIFY(exported.sequence > 0);
    }

    // Snoozed after its mail, the deadline's next mail carries a higher
    // SEQUENCE and its new moment, so a calendar that added the first one
    // takes the second over it; deleted, its mail's event is cancelled.
    void snoozedThenDeleted()
    {
        // Set well before both the original moment and the snoozed one.
        SettableClock clock(QDateTime(QDate(2027, 3, 20), QTime(9, 0)));
        SmtpServer server;
        Station station(*m_db, server.port());
        // A second deadline at its own date and time, so it does not clash with the seeded row. It
        // is deleted again before the test ends.
        m_db->exec({QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, mail, pc) VALUES ('03/29/2027', '09.00', "
                                   "'Da riproporre', '%1', '10.0.0.1')")
                        .arg(recipient)});
        fb::ResultSet row;
        // Reads back the generated id instead of assuming one, because the database is shared.
        station.dm->open(row, QStringLiteral("select id from scadenze where scadenza='Da riproporre'"));
        // mailed keeps the original date and time for all three sends. The second mail's start of
        // the 30th at 10.00 shows that the step takes the moment from the row, not from this
        // value.
        const MailedDeadline mailed{row.value(0, 0).toLongLong(), QDate(2027, 3, 29), QStringLiteral("09.00"),
                                    QStringLiteral("Da riproporre")};
        QCOMPARE(station.mail(recipient, 30000, mailed), QString());
        const QJsonObject first = received(server).value("events").toArray().at(0).toObject();
        // Moves the deadline a day and an hour later and clears letto, as a snooze does.
        station.dm->run(QStringLiteral("UPDATE scadenze SET data='03/30/2027', ora='10.00', letto=NULL WHERE id=%1").arg(mailed.id));
        QCOMPARE(station.mail(recipient, 30000, mailed), QString());
        const QJsonObject second = received(server, 1).value("events").toArray().at(0).toObject();
        // With the row gone, the third send still succeeds, using the id carried in mailed, and
        // its event comes out cancelled.
        station.dm->run(QStringLiteral("DELETE FROM scadenze WHERE id=%1").arg(mailed.id));
        QCOMPARE(station.mail(recipient, 30000, mailed), QString());
        const QJsonObject third = received(server, 2).value("events").toArray().at(0).toObject();
        // The UID stays the same across all three mails while SEQUENCE strictly rises, so a
        // calendar replaces its earlier copy rather than adding a new one.
        QCOMPARE(second.value("uid"), first.value("uid"));
        QCOMPARE(third.value("uid"), first.value("uid"));
        QVERIFY(second.value("sequence").toInteger() > first.value("sequence").toInteger());
        QVERIFY(third.value("sequence").toInteger() > second.value("sequence").toInteger());
        QCOMPARE(second.value("start").toString(), QStringLiteral("2027-03-30T10:00:00+02:00"));
        // The snoozed event carries no status at all; only the deleted one is CANCELLED.
        QVERIFY(second.value("status").isNull());
        QCOMPARE(third.value("status").toString(), QStringLiteral("CANCELLED"));
    }

    void notice()
    {
        SmtpServer server;
        Station station(*m_db, server.port());
        // Hidden until the first send, since Station only constructs it.
        QVERIFY(station.notice.isHidden());
        QCOMPARE(station.mail(), QString());
        PopupNotice &notice = station.notice;
        QVERIFY(notice.isVisible());
        QCOMPARE(notice.objectName(), QStringLiteral("HTMLPopup1"));
        QCOMPARE(notice.text(), noticeFor(recipient));
        // Fixed at 150 by 150 and placed against the bottom-right of the available area, with a
        // 20-pixel margin on the right only. For example, an area at (0,0) of 1920 by 1040 gives
        // (1920-20-150, 1040-150) = (1750, 890).
        QCOMPARE(notice.size(), QSize(150, 150));
        const QRect area = notice.screen()->availableGeometry();
        QCOMPARE(notice.pos(), QPoint(area.x() + area.width() - 20 - 150, area.y() + area.height() - 150));
        QVERIFY(notice.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(notice.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Each <BR> becomes a newline in the plain text, so the two <BR><BR> leave one empty line.
        QCOMPARE(station.browser()->toPlainText(),
                 QStringLiteral("CHIUDI\n\nVELMORA:\nE' stata inviata una scadenza alla mail: ") + recipient);

        // The link under the mouse stands out, and only while it is there.
        QCOMPARE(linkBackgrounds(station.browser(), QStringLiteral("close")), QList<Qt::BrushStyle>{Qt::NoBrush});
        // Emitting highlighted directly, as hovering does, gives the close link a solid
        // background; the empty URL emitted next, as when the mouse leaves, takes it away.
        Q_EMIT station.browser()->highlighted(QUrl(QStringLiteral("close")));
        QCOMPARE(linkBackgrounds(station.browser(), QStringLiteral("close")), QList<Qt::BrushStyle>{Qt::SolidPattern});
        Q_EMIT station.browser()->highlighted(QUrl());
        QCOMPARE(linkBackgrounds(station.browser(), QStringLiteral("close")), QList<Qt::BrushStyle>{Qt::NoBrush});

        // A later send replaces the text; the notice never hides by itself.
        const QString other = QStringLiteral("dsga@scuola.example.it");
        // A second send to another address while the notice is still up.
        QCOMPARE(station.mail(other), QString());
        QVERIFY(notice.isVisible());
        QCOMPARE(notice.text(), noticeFor(other));

        // Clicking the close anchor hides the notice.
        Q_EMIT station.browser()->anchorClicked(QUrl(QStringLiteral("close")));
        QVERIFY(notice.isHidden());
    }

    void refused_data()
    {
        // An empty refusedRecipient means the server accepts every recipient. reply is the SMTP
        // code expected in the line: 535 for a wrong login, 550 for a refused recipient.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusedRecipient");
        QTest::addColumn<QString>("reply");
        QTest::newRow("login refused") << "sbagliata" << QString() << "535";
        QTest::newRow("recipient refused") << SmtpServerSetup().password << recipient << "550";
    }
    void refused()
    {
        QFETCH(QString, password);
        QFETCH(QString, refusedRecipient);
        QFETCH(QString, reply);
        SmtpServerSetup setup;
        setup.refusedRecipient = refusedRecipient;
        // The server gets the setup with the refused recipient, while Station still logs in with
        // the default user.
        SmtpServer server(setup);
        Station station(*m_db, server.port(), password);
        ScriptedDialogs dialogs;
        const QString line = station.mail();
        // QVERIFY2 prints the whole line when the check fails.
        QVERIFY2(line.startsWith(prefix) && line.contains(reply), qPrintable(line));
        // Neither refusal leaves a stored message on the server.
        QVERIFY(server.messages().isEmpty());
        QVERIFY(station.notice.isHidden());
        VERIFY_DIALOGS_DONE(dialogs);
    }

    void unreachablePort()
    {
        const int port = closedLoopbackPort();
        QVERIFY(port != 0);
        Station station(*m_db, port);
        qint64 elapsed = 0;
        // 30000 ms are allowed, but a refused connection has to fail at once: the check below only
        // catches a hang.
        const QString line = timedFailure(station, 30000, elapsed);
        QVERIFY2(line.startsWith(prefix) && line.contains(QString::number(port)), qPrintable(line));
        QVERIFY(elapsed < 10000); // only to catch a hang
        QVERIFY(station.notice.isHidden());
    }

    void silentServer_data()
    {
        // Two stalls: the server never sends its greeting, or it never answers once the message
        // data has been sent.
        QTest::addColumn<SmtpBehaviour>("behaviour");
        QTest::newRow("no greeting") << SmtpBehaviour::SilentAtGreeting;
        QTest::newRow("no answer to the data") << SmtpBehaviour::SilentAfterData;
    }
    void silentServer()
    {
        QFETCH(SmtpBehaviour, behaviour);
        SmtpServerSetup setup;
        setup.behaviour = behaviour;
        SmtpServer server(setup);
        Station station(*m_db, server.port());
        qint64 elapsed = 0;
        // Only 3000 ms are given. Finishing under 15000 ms shows this bound was used rather than
        // mail()'s default of 30000.
        const QString line = timedFailure(station, 3000, elapsed);
        QVERIFY2(line.startsWith(prefix), qPrintable(line));
        QVERIFY(elapsed < 15000); // far below the default bound: the short one was used
        QVERIFY(station.notice.isHidden());
    }

    // The settings decide whether the password may go out in clear: new
    // settings (null) and an unticked box ('N') require TLS, which the
    // test server does not offer; nothing is sent.
    void clearNotAllowed_data()
    {
        QTest::addColumn<QString>("consent");
        // Spliced into the UPDATE as SQL: a quoted 'N', or the keyword NULL with no quotes.
        QTest::newRow("unticked") << "'N'";
        QTest::newRow("never saved") << "NULL";
    }
    void clearNotAllowed()
    {
        QFETCH(QString, consent);
        SmtpServer server;
        Station station(*m_db, server.port());
        station.db.exec({QStringLiteral("UPDATE parametri SET invio_in_chiaro=") + consent});
        QCOMPARE(station.mail(),
                 QStringLiteral("ERRORE INVIO MAIL: il server SMTP 127.0.0.1 non offre una connessione cifrata "
                                "(STARTTLS) e la password non viene inviata in chiaro. La mail resta in coda: chiedere "
                                "al fornitore della posta una connessione cifrata (oppure usare la porta 465) o, "
                                "sapendo che chiunque in rete potrà leggere la password, spuntare \"Consenti invio "
                                "senza cifratura\" in Parametri > Configura invio Email."));
        // The server receives nothing: the step stops before sending the password.
        QVERIFY(server.messages().isEmpty());
    }

    void settingsUnusable_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("line");
        // With the row deleted, the step reports the missing row itself rather than any single
        // column.
        QTest::newRow("no settings row") << "DELETE FROM parametri"
                                         << "ERRORE INVIO MAIL: Parametri di invio mail assenti: nessuna riga nella tabella parametri";
        // One row per required column, named after that column. The column is set to null and the
        // line names it.
        for (const char *column : {"smtp", "porta_smtp", "user_name", "pw", "mail_mitt", "nome_mitt"})
            QTest::newRow(column) << QStringLiteral("UPDATE parametri SET %1=null").arg(QLatin1String(column))
                                  << QStringLiteral("ERRORE INVIO MAIL: Parametro di invio mail non impostato: ") + QLatin1String(column);
        // porta_smtp is text, so values that are not numbers reach the step. The line quotes the
        // stored value: the SQL's doubled apostrophe becomes one, and an empty value gives "".
        QTest::newRow("port 2x") << "UPDATE parametri SET porta_smtp='2x'"
                                 << "ERRORE INVIO MAIL: Porta SMTP non valida: \"2x\"";
        QTest::newRow("port with apostrophe") << "UPDATE parametri SET porta_smtp='2''5'"
                                              << "ERRORE INVIO MAIL: Porta SMTP non valida: \"2'5\"";
        QTest::newRow("port empty") << "UPDATE parametri SET porta_smtp=''"
                                    << "ERRORE INVIO MAIL: Porta SMTP non valida: \"\"";
        // ASCII_CHAR(10) stores a line feed inside the sender address, followed by header-like
        // text. The step refuses the whole address with a fixed line.
        QTest::newRow("sender with a line break")
            << "UPDATE parametri SET mail_mitt='segreteria@scuola.example' || ASCII_CHAR(10) || 'Bcc: x@altrove.example'"
            << "ERRORE INVIO MAIL: l'indirizzo email del mittente contiene un carattere non ammesso (per esempio un a "
               "capo): correggerlo in Parametri > Configura invio Email.";
    }
    void settingsUnusable()
    {
        QFETCH(QString, change);
        QFETCH(QString, line);
        // A closed port: all of these failures have to come from the settings alone, before any
        // connection is tried.
        Station station(*m_db, closedLoopbackPort());
        station.db.exec({change});
        ScriptedDialogs dialogs;   // no box at all: not even the error report
        QCOMPARE(station.mail(), line);
        VERIFY_DIALOGS_DONE(dialogs);
        // The step must close t_par on failure as well.
        QVERIFY(!station.dm->t_par.isOpen());
        QVERIFY(station.notice.isHidden());
    }
};

// For a widgets test, QTEST_MAIN creates the QApplication the notice needs, then runs every
// private slot in order.
QTEST_MAIN(TestMailStep)
#include "test_mail_step.moc"
