#include "alarms/MailStep.h"

#include "alarms/MailAccess.h"
#include "calendar/Ics.h"
#include "db/CalendarRows.h"
#include "db/Fdm.h"
#include "db/PlainMail.h"
#include "db/Statements.h"
#include "mail/MailMessage.h"
#include "mail/MessageId.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/QuitRequest.h"
#include "widgets/PopupNotice.h"

#include <QScopeGuard>

#include <memory>
#include <optional>

namespace velmora {

// The settings row as the mails need it, checked before any connection.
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

namespace {

const QString errorPrefix = QStringLiteral("ERRORE INVIO MAIL: ");
const QString defaultSubject = QStringLiteral("AVVISO/SCADENZA");
const QString oneMailed = QStringLiteral("E' stata inviata una scadenza alla mail: ");
const QString severalMailed = QStringLiteral("Sono state inviate %1 scadenze alle mail: ");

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
// event as an export would write at stamp (moved or deleted since it was
// queued included). Nothing for a deadline the database knows nothing of.
QByteArray calendarOf(Tdm &dm, const MailSettings &settings, const MailedDeadline &deadline, const QDateTime &stamp)
{
    const std::optional<calendar::Event> event = calendarRows::deadline(dm, deadline.id);
    if (!event)
        return {};
    return calendar::icsText({*event}, stamp, calendar::Method::Publish, {settings.senderName, settings.senderAddress});
}

} // namespace

DeadlineMailer::DeadlineMailer(Tdm &dm, QDateTime stamp, int timeoutMs) : m_dm(dm), m_stamp(std::move(stamp))
{
    try {
        m_settings = std::make_unique<const MailSettings>(readSettings(dm));
    } catch (const NotConnected &) {
        throw;
    } catch (const Error &e) {
        m_settingsFailure = e.text();
        return;
    }
    m_client = clientFor(*m_settings, timeoutMs);
    m_client.setGiveUp(quitRequested);
}

DeadlineMailer::~DeadlineMailer() = default;

void DeadlineMailer::setGiveUp(std::function<bool()> giveUp)
{
    m_client.setGiveUp(std::move(giveUp));
}

QByteArray DeadlineMailer::newMessageId() const
{
    return mail::newMessageId(m_settings ? m_settings->senderAddress : QString());
}

void DeadlineMailer::close()
{
    m_client.close();
}

MailResult DeadlineMailer::send(const QString &recipients, const MailedDeadline &deadline, const QByteArray &messageId,
                                std::function<void()> dataSent)
{
    if (!m_settings)
        return {false, m_settingsFailure, false, true};
    try {
        mail::MailMessage message = messageFor(*m_settings, recipients, deadline.text);
        message.setMessageId(messageId);
        if (const QByteArray part = calendarOf(m_dm, *m_settings, deadline, m_stamp); !part.isEmpty())
            message.addPart("text/calendar; charset=UTF-8; method=PUBLISH", part, QStringLiteral("scadenza.ics"));
        m_client.setDataSent(std::move(dataSent));
        const QString answer = sendSignedIn(m_dm, m_client, message, m_settings->signIn);
        // Remembered, so that a later offer stripped on the way is refused
        // even where sending in clear is allowed. The mail is sent whatever
        // becomes of this: a failure here is tried again at the next mail.
        if (m_client.encrypted() && !m_settings->offeredTlsBefore && !m_rememberedTls) {
            try {
                m_dm.run(plainMail::rememberTls(m_settings->host, m_settings->port));
                m_rememberedTls = true;
            } catch (const Error &) {
                if (m_dm.tr_query.active())
                    m_dm.tr_query.rollback();
            }
        }
        return {true, answer};
    } catch (const mail::NoEncryption &e) {
        return {false, e.text(), true};
    } catch (const mail::Refused &e) {
        return {false, e.text(), false, true};
    } catch (const NotConnected &) {
        throw;
    } catch (const SignInExpired &e) {
        return {false, e.text(), false, false, true};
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
    auto client = std::make_shared<mail::SmtpClient>(clientFor(settings, mail::SmtpClient::defaultTimeoutMs));
    // A provider's access token is had here, where the row that keeps a
    // renewal is at hand.
    if (!settings.signIn.password())
        client->setBearer(accessToken(dm, settings.signIn));
    // Shared: the client keeps its connection, and is not copied with the function.
    return [client, message](const std::function<bool()> &giveUp) {
        client->setGiveUp(giveUp);
        client->send(message);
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
