#include "SmtpClient.h"

#include "Addresses.h"
#include "Curl.h"
#include "platform/Error.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QUrl>

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <utility>

namespace velmora::mail {

namespace {

constexpr int implicitTlsPort = 465;
constexpr int highestPort = 65535;

struct Upload {
    QByteArray data;
    qsizetype sent = 0;
    std::function<void()> dataSent;
};

size_t readUpload(char *buffer, size_t size, size_t count, void *userData) noexcept
{
    auto *upload = static_cast<Upload *>(userData);
    const qsizetype length =
        std::min(static_cast<qsizetype>(size * count), upload->data.size() - upload->sent);
    std::memcpy(buffer, upload->data.constData() + upload->sent, static_cast<size_t>(length));
    upload->sent += length;
    if (upload->sent == upload->data.size() && upload->dataSent) {
        try {
            std::exchange(upload->dataSent, nullptr)();
        } catch (...) {
            return CURL_READFUNC_ABORT;
        }
    }
    return static_cast<size_t>(length);
}

// The server's replies as libcurl hands them to the header callback, one
// line at a time.
struct Replies {
    QByteArray refusal;    // the last refusal (4xx, 5xx), to explain a failure
    QByteArray accepted;   // the last positive reply but the QUIT's 221
    bool offersStartTls = false;   // a line of the EHLO reply names STARTTLS
};

// A later positive reply makes a refusal stale, except the 221 that answers
// the QUIT libcurl sends after the refusal. The last positive reply before
// the QUIT answers the message's data.
size_t keepReplies(char *buffer, size_t size, size_t count, void *userData) noexcept
{
    const size_t length = size * count;
    const QByteArray line = QByteArray(buffer, static_cast<qsizetype>(length)).trimmed();
    const bool continued = line.size() > 3 && line.at(3) == '-'; // "250-" goes on, "250 " ends
    auto *replies = static_cast<Replies *>(userData);
    if (line.startsWith("250") && line.mid(4).trimmed().toUpper() == "STARTTLS")
        replies->offersStartTls = true;
    if (continued || line.startsWith("221"))
        return length;
    if (line.startsWith('4') || line.startsWith('5')) {
        replies->refusal = line;
    } else {
        replies->refusal.clear();
        replies->accepted = line;
    }
    return length;
}

QByteArray serverUrl(const QString &host, int port)
{
    if (port < 1 || port > highestPort)
        throw Error(QStringLiteral("Porta SMTP non valida: %1").arg(port));
    QUrl url;
    url.setScheme(port == implicitTlsPort ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(host.trimmed());
    url.setPort(port);
    if (!url.isValid() || url.host().isEmpty())
        throw Error(QStringLiteral("Server SMTP non valido: \"%1\"").arg(host));
    return url.toEncoded();
}

QString failureText(CURLcode code, const char *errorBuffer, const QByteArray &refusal, const Bound &bound,
                    int timeoutMs)
{
    QString text = QString::fromUtf8(errorBuffer);
    if (code == CURLE_ABORTED_BY_CALLBACK)
        text = bound.gaveUp ? QStringLiteral("invio interrotto: il programma si sta chiudendo")
                            : QStringLiteral("Tempo scaduto: nessuna risposta dal server entro %1 ms").arg(timeoutMs);
    else if (text.isEmpty())
        text = QString::fromUtf8(curl_easy_strerror(code));
    if (!refusal.isEmpty())
        text += QStringLiteral(" (%1)").arg(QString::fromUtf8(refusal));
    return text;
}

// A reply of the server that refused this message: at its sender, a
// recipient, its data or its final dot. A server closing the connection
// (421) refuses every message, not this one.
bool refusedMessage(CURLcode code, const QByteArray &refusal)
{
    return (code == CURLE_SEND_ERROR || code == CURLE_WEIRD_SERVER_REPLY) && !refusal.isEmpty()
           && !refusal.startsWith("421");
}

QString noEncryptionText(const QString &host, bool offeredBefore, bool bearer)
{
    if (bearer)
        return QStringLiteral("il server SMTP %1 non offre una connessione cifrata (STARTTLS) e l'accesso alla "
                              "posta con Microsoft 365 o Google si fa solo su una connessione cifrata. La mail resta "
                              "in coda: controllare server e porta in Parametri > Configura invio Email.")
            .arg(host);
    if (offeredBefore)
        return QStringLiteral("il server SMTP %1 offriva una connessione cifrata (STARTTLS) e questa volta no: "
                              "qualcuno in rete potrebbe averla tolta per leggere la password, che perciò non è "
                              "stata inviata. La mail resta in coda. Se il fornitore della posta ha davvero tolto "
                              "la cifratura, chiedergli di rimetterla.")
            .arg(host);
    return QStringLiteral("il server SMTP %1 non offre una connessione cifrata (STARTTLS) e la password non viene "
                          "inviata in chiaro. La mail resta in coda: chiedere al fornitore della posta una "
                          "connessione cifrata (oppure usare la porta 465) o, sapendo che chiunque in rete potrà "
                          "leggere la password, spuntare \"Consenti invio senza cifratura\" in Parametri > "
                          "Configura invio Email.")
        .arg(host);
}

} // namespace

// What libcurl points to while the connection lasts; the handle comes last,
// so that its clean-up, which may still talk to the server, finds the rest.
struct SmtpClient::Session {
    Upload upload;
    Replies replies;
    Bound bound;
    std::array<char, CURL_ERROR_SIZE> errorBuffer{};
    CurlList recipients;
    bool encrypted = false;   // the connection that the handle keeps went over TLS
    CurlHandle handle = newCurlHandle();
};

SmtpClient::SmtpClient() = default;
SmtpClient::SmtpClient(SmtpClient &&) noexcept = default;
SmtpClient &SmtpClient::operator=(SmtpClient &&) noexcept = default;

SmtpClient::~SmtpClient()
{
    close();
}

void SmtpClient::close()
{
    if (!m_session)
        return;
    // The goodbye waits for one answer at most, and not at all once the
    // program is ending.
    if (m_giveUp())
        cut();
    m_session.reset();
}

void SmtpClient::cut()
{
    // Shut down under libcurl: its goodbye then fails at once instead of
    // waiting for an answer that a server in an unknown state may never give.
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(m_session->handle.get(), CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK
        && socket != CURL_SOCKET_BAD)
        ::shutdown(socket, SHUT_RDWR);
    m_session.reset();
}

template <class T>
void SmtpClient::setConnection(T &setting, const T &value)
{
    if (setting == value)
        return;
    close();
    setting = value;
}

void SmtpClient::setHost(const QString &host)
{
    setConnection(m_host, host);
}

void SmtpClient::setPort(int port)
{
    setConnection(m_port, port);
}

void SmtpClient::setUser(const QString &user)
{
    setConnection(m_user, user);
}

void SmtpClient::setPassword(const QString &password)
{
    setConnection(m_password, password);
}

void SmtpClient::setBearer(const QString &accessToken)
{
    setConnection(m_bearer, accessToken);
}

void SmtpClient::setAllowPlain(bool allow)
{
    setConnection(m_allowPlain, allow);
}

void SmtpClient::setOfferedTlsBefore(bool offered)
{
    setConnection(m_offeredTlsBefore, offered);
}

void SmtpClient::setCertificateAuthority(const QString &file)
{
    setConnection(m_certificateAuthority, file);
}

void SmtpClient::setTimeoutMs(int milliseconds)
{
    m_timeoutMs = milliseconds;
}

void SmtpClient::setGiveUp(std::function<bool()> giveUp)
{
    m_giveUp = std::move(giveUp);
}

void SmtpClient::setDataSent(std::function<void()> dataSent)
{
    m_dataSent = std::move(dataSent);
}

QString SmtpClient::send(const MailMessage &message)
{
    m_encrypted = false;
    if (hasControlCharacter(message.senderAddress()))
        throw Error(QStringLiteral("l'indirizzo email del mittente contiene un carattere non ammesso (per esempio un "
                                   "a capo): correggerlo in Parametri > Configura invio Email."));
    const QByteArray url = serverUrl(m_host, m_port);
    const QStringList recipients = message.recipientAddresses();
    if (recipients.isEmpty())
        throw Refused(QStringLiteral("Nessun indirizzo di destinazione"));

    if (!m_session)
        m_session = std::make_unique<Session>();
    Session &session = *m_session;
    session.upload = {message.toWire(), 0, m_dataSent};
    session.replies = {};
    session.bound = {QDeadlineTimer(m_timeoutMs), m_giveUp};
    session.errorBuffer.fill(0);
    session.recipients = curlList(recipients);
    CURL *curl = session.handle.get();

    setOption(curl, CURLOPT_NOSIGNAL, 1L);
    setOption(curl, CURLOPT_ERRORBUFFER, session.errorBuffer.data());
    setOption(curl, CURLOPT_URL, url.constData());
    // libcurl counts the whole SMTP opening (greeting, EHLO, STARTTLS and
    // its handshake, login) as connecting; each answer after it has a bound
    // of its own, the goodbye's too.
    setOption(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(openingTimeoutMs));
    setOption(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(answerTimeoutSeconds));
    setOption(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeoutMs));
    setBound(curl, session.bound);
    // STARTTLS required where a password goes out, unless the office chose
    // otherwise. Certificates are verified (libcurl's default): an office
    // server with a self-signed certificate needs it added to the system's
    // trusted certificates, rather than the password going over a channel
    // that anyone could intercept.
    // An access token is never offered in clear, whatever the office chose.
    const bool bearer = !m_bearer.isEmpty();
    const bool tlsRequired = bearer || (!m_user.isEmpty() && (!m_allowPlain || m_offeredTlsBefore));
    setOption(curl, CURLOPT_USE_SSL, static_cast<long>(tlsRequired ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!m_certificateAuthority.isEmpty())
        setOption(curl, CURLOPT_CAINFO, QFile::encodeName(m_certificateAuthority).constData());
    setOption(curl, CURLOPT_USERNAME, m_user.toUtf8().constData());
    if (bearer) {
        setOption(curl, CURLOPT_XOAUTH2_BEARER, m_bearer.toUtf8().constData());
        setOption(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=XOAUTH2");
    } else {
        setOption(curl, CURLOPT_PASSWORD, m_password.toUtf8().constData());
        setOption(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    setOption(curl, CURLOPT_MAIL_FROM, message.senderAddress().toUtf8().constData());
    setOption(curl, CURLOPT_MAIL_RCPT, session.recipients.get()); // any refusal fails the send
    setOption(curl, CURLOPT_HEADERFUNCTION, keepReplies);
    setOption(curl, CURLOPT_HEADERDATA, static_cast<void *>(&session.replies));
    // The data already has CRLF line ends; libcurl adds the dot-stuffing.
    setOption(curl, CURLOPT_UPLOAD, 1L);
    setOption(curl, CURLOPT_READFUNCTION, readUpload);
    setOption(curl, CURLOPT_READDATA, static_cast<void *>(&session.upload));
    setOption(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(session.upload.data.size()));

    const CURLcode code = curl_easy_perform(curl);
    // A connection opened for this message: what its opening offered.
    long opened = 0;
    if (curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &opened) == CURLE_OK && opened > 0)
        session.encrypted = m_port == implicitTlsPort || session.replies.offersStartTls;
    if (code == CURLE_USE_SSL_FAILED)
        throw NoEncryption(noEncryptionText(m_host.trimmed(), m_offeredTlsBefore, bearer));
    if (code != CURLE_OK) {
        const QString text = failureText(code, session.errorBuffer.data(), session.replies.refusal, session.bound, m_timeoutMs);
        if (code == CURLE_LOGIN_DENIED) {
            cut();
            throw LoginRefused(text);
        }
        if (refusedMessage(code, session.replies.refusal))
            throw Refused(text);
        // Timed out, dropped or ended: what the server stands at is unknown.
        cut();
        throw Error(text);
    }
    m_encrypted = session.encrypted;
    return QString::fromUtf8(session.replies.accepted);
}

} // namespace velmora::mail
