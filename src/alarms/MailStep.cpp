#include "alarms/MailStep.h"

#include "alarms/MailAccess.h"
#include "calendar/Ics.h"
#include "db/CalendarRows.h"
#include "db/Fdm.h"
#include "db/PlainMail.h"
#include "db/Statements.h"
#include "mail/MailMessage.h"
#include "mail/SmtpClient.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/QuitRequest.h"
#include "widgets/PopupNotice.h"

#include <QScopeGuard>

#include <utility>

namespace velmora {

namespace {

const QString errorPrefix = QStringLiteral("ERRORE INVIO MAIL: ");
const QString defaultSubject = QStringLiteral("AVVISO/SCADENZA");
const QString oneMailed = QStringLiteral("E' stata inviata una scadenza alla mail: ");
const QString severalMailed = QStringLiteral("Sono state inviate %1 scadenze alle mail: ");

// The settings row as one mail needs it, checked before any connection.
struct MailSettings {
    QString host;
    int port;
    QString user;
    QString password;
    oauthMail::SignIn signIn;   // the password, or a provider's tokens
    bool allowPlain;
    bool offeredTlsBefore;   // this server offered TLS on an earlier send
    QString senderAddress;
    QString senderName;
    QString subject;
    QString opening;
    QString closing;
};

QString required(const fb::ResultSet &row, const QString &column)
{
    const QVariant value = row.value(column);
    if (value.isNull())
        throw Error(QStringLiteral("Parametro di invio mail non impostato: ") + column);
    return value.toString();
}

int wholePort(const QString &text)
{
    bool whole = false;
    // The blanks that fill the fixed-width column are not part of the port.
    const int port = text.trimmed().toInt(&whole);
    if (!whole)
        throw Error(QStringLiteral("Porta SMTP non valida: \"%1\"").arg(text));
    return port;
}

MailSettings readSettings(Tdm &dm)
{
    dm.open(dm.t_par, sql::settings());
    const auto closing = qScopeGuard([&dm] { dm.t_par.close(); });
    const fb::ResultSet &row = dm.t_par;
    if (row.rowCount() == 0)
        throw Error(QStringLiteral("Parametri di invio mail assenti: nessuna riga nella tabella parametri"));
    const QString subject = row.value(QStringLiteral("oggetto")).toString();
    const QString host = required(row, QStringLiteral("smtp"));
    const int port = wholePort(required(row, QStringLiteral("porta_smtp")));
    const oauthMail::SignIn signIn = oauthMail::read(row);
    // A null opening or closing text reads as empty, rather than making the
    // whole body null and the alarm of the deadline fail with it.
    return {host,
            port,
            required(row, QStringLiteral("user_name")),
            signIn.password() ? required(row, QStringLiteral("pw")) : QString(),
            signIn,
            row.value(QString::fromLatin1(plainMail::column)).toString() == QStringLiteral("S"),
            row.value(QString::fromLatin1(plainMail::tlsColumn)).toString() == plainMail::serverOf(host, port),
            required(row, QStringLiteral("mail_mitt")),
            required(row, QStringLiteral("nome_mitt")),
            subject.isEmpty() ? defaultSubject : subject,
            row.value(QStringLiteral("msg_inizio")).toString(),
            row.value(QStringLiteral("msg_fine")).toString()};
}

mail::MailMessage messageFor(const MailSettings &settings, const QString &recipients, const QString &deadlineText)
{
    mail::MailMessage message;
    message.setSender(settings.senderAddress, settings.senderName);
    message.setRecipients(recipients);
    message.setSubject(settings.subject);
    message.setBody(settings.opening + QLatin1Char('\r') + deadlineText + QStringLiteral("\r\r") + settings.closing);
    return message;
}

mail::SmtpClient clientFor(const MailSettings &settings, int timeoutMs)
{
    mail::SmtpClient client;
    client.setHost(settings.host);
    client.setPort(settings.port);
    client.setUser(settings.user);
    client.setPassword(settings.password);
    client.setAllowPlain(settings.allowPlain);
    client.setOfferedTlsBefore(settings.offeredTlsBefore);
    client.setCertificateAuthority(qEnvironmentVariable("VELMORA_SMTP_CA"));
    client.setTimeoutMs(timeoutMs);
    return client;
}

// The deadline as a calendar offers it, published by the sender: the same
// event as an export would write now (moved or deleted since it was queued
// included). Nothing for a deadline the database knows nothing of.
QByteArray calendarOf(Tdm &dm, const MailSettings &settings, const MailedDeadline &deadline)
{
    const std::optional<calendar::Event> event = calendarRows::deadline(dm, deadline.id);
    if (!event)
        return {};
    return calendar::icsText({*event}, now(), calendar::Method::Publish, {settings.senderName, settings.senderAddress});
}

} // namespace

MailResult mailDeadline(Tdm &dm, const QString &recipients, const MailedDeadline &deadline, int timeoutMs)
{
    try {
        const MailSettings settings = readSettings(dm);
        mail::SmtpClient client = clientFor(settings, timeoutMs);
        client.setGiveUp(quitRequested);
        mail::MailMessage message = messageFor(settings, recipients, deadline.text);
        if (const QByteArray part = calendarOf(dm, settings, deadline); !part.isEmpty())
            message.addPart("text/calendar; charset=UTF-8; method=PUBLISH", part, QStringLiteral("scadenza.ics"));
        const QString answer = sendSignedIn(dm, client, message, settings.signIn);
        // Remembered, so that a later offer stripped on the way is refused
        // even where sending in clear is allowed. The mail is sent whatever
        // becomes of this: a failure here is tried again at the next mail.
        if (client.encrypted() && !settings.offeredTlsBefore) {
            try {
                dm.run(plainMail::rememberTls(settings.host, settings.port));
            } catch (const Error &) {
                if (dm.tr_query.active())
                    dm.tr_query.rollback();
            }
        }
        return {true, answer};
    } catch (const mail::NoEncryption &e) {
        return {false, e.text(), true};
    } catch (const SignInExpired &e) {
        return {false, e.text(), false, true};
    } catch (const Error &e) {
        return {false, e.text()};
    }
}

OfficeMail officeMail(Tdm &dm, const QString &recipients, const QString &subject, const QString &text)
{
    const MailSettings settings = readSettings(dm);
    mail::MailMessage message;
    message.setSender(settings.senderAddress, settings.senderName);
    message.setRecipients(recipients);
    message.setSubject(subject);
    message.setBody(text);
    mail::SmtpClient client = clientFor(settings, mail::SmtpClient::defaultTimeoutMs);
    // A provider's access token is had here, where the row that keeps a
    // renewal is at hand.
    if (!settings.signIn.password())
        client.setBearer(accessToken(dm, settings.signIn));
    return [client = std::move(client), message](const std::function<bool()> &giveUp) mutable {
        client.setGiveUp(giveUp);
        client.send(message);
    };
}

QString MailResult::errorLine() const
{
    return errorPrefix + answer;
}

void showMailed(PopupNotice &notice, const QStringList &recipients)
{
    if (recipients.isEmpty())
        return;
    notice.showText(PopupNotice::withClose(recipients.size() == 1 ? oneMailed + recipients.first()
                                                                  : severalMailed.arg(recipients.size())
                                                                        + recipients.join(QStringLiteral(", "))));
}

} // namespace velmora
