/*
 * Posts one OAuth grant as a URL-encoded form to the registration's token URL with libcurl, and
 * turns the JSON answer into Tokens or an exception. redeem and renew only choose the grant's
 * fields. post checks the URL, adds the client's identity, sets up one handle bounded by the
 * timeout and the give-up callback, and gathers the answer through keepAnswer up to a cap.
 * tokensOf then maps the HTTP status and the body to Tokens, TokenRefused or Error. Calls share no
 * state beyond the settings, so each exchange stands alone.
 */
#include "TokenEndpoint.h"

#include "Curl.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>

#include <array>
#include <utility>

namespace velmora::mail::oauth {

namespace {

// Bounds the connection phase alone; CURLOPT_TIMEOUT_MS bounds the whole exchange as well.
constexpr long connectTimeoutMs = 5000;
// A token answer is a few kilobytes; more is no token endpoint.
constexpr qsizetype largestAnswer = 1 << 20;
// Counted after simplified() has folded every run of whitespace, line breaks included, into one
// blank.
constexpr int providerTextWidth = 300;
// Used when expires_in is missing, not a number, or not positive.
constexpr int hourSeconds = 3600;

// libcurl's write callback, fed the QByteArray set as CURLOPT_WRITEDATA. Returning fewer bytes
// than offered makes libcurl fail with a write error, so post reports it as a server that does not
// answer. Example: with 1048000 bytes kept, a 1000-byte chunk makes 1049000, over 1048576, so 0 is
// returned.
size_t keepAnswer(char *buffer, size_t size, size_t count, void *userData) noexcept
{
    auto *answer = static_cast<QByteArray *>(userData);
    // The chunk's byte count is the product of libcurl's size and count.
    const auto length = static_cast<qsizetype>(size * count);
    if (answer->size() + length > largestAnswer)
        return 0;   // ends the transfer
    answer->append(buffer, length);
    return size * count;
}

// Joins the fields in the order given as percent-encoded name=value pairs. Example: scope "a b"
// becomes "scope=a%20b". No fields give an empty body.
QByteArray formOf(const Parameters &fields)
{
    QByteArrayList pairs;
    for (const auto &[name, value] : fields)
        pairs << QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    return pairs.join('&');
}

// A text the provider wrote, as the office may read it: one line, not too long.
QString providerText(const QJsonObject &answer, const char *name)
{
    // A missing or non-string field yields an empty text.
    return answer.value(QLatin1String(name)).toString().simplified().left(providerTextWidth);
}

// The answer of a grant: tokens on success, TokenRefused for an OAuth error.
Tokens tokensOf(long status, const QByteArray &body)
{
    // A body that is not JSON, or not an object, gives an empty object, so every field below reads
    // as missing.
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    const QString error = providerText(answer, "error");
    // Only a 4xx that carries an "error" field is a refusal. A 4xx without one, or a 5xx, falls
    // through to the plain Error below.
    if (status >= 400 && status < 500 && !error.isEmpty()) {
        const QString description = providerText(answer, "error_description");
        throw TokenRefused(QStringLiteral("il fornitore ha rifiutato la richiesta (%1%2)")
                               .arg(error, description.isEmpty() ? QString() : QStringLiteral(": ") + description));
    }
    // A status of 0, when libcurl got no status, lands here too.
    if (status != 200)
        throw Error(QStringLiteral("il server dei token ha risposto con il codice HTTP %1").arg(status));
    const QString access = answer.value(QLatin1String("access_token")).toString();
    // The type is compared to "bearer" ignoring case. A missing type is rejected like a wrong one.
    if (access.isEmpty()
        || answer.value(QLatin1String("token_type")).toString().compare(QLatin1String("bearer"), Qt::CaseInsensitive) != 0)
        throw Error(QStringLiteral("il server dei token ha dato una risposta senza un codice di accesso valido"));
    // toVariant accepts a JSON number or a numeric string. Anything else gives 0, so the hour is
    // used.
    const int expiresIn = answer.value(QLatin1String("expires_in")).toVariant().toInt();
    return {access, answer.value(QLatin1String("refresh_token")).toString(), expiresIn > 0 ? expiresIn : hourSeconds};
}

} // namespace

TokenEndpoint::TokenEndpoint(Client client) : m_client(std::move(client)) {}

void TokenEndpoint::setTimeoutMs(int milliseconds)
{
    m_timeoutMs = milliseconds;
}

void TokenEndpoint::setGiveUp(std::function<bool()> giveUp)
{
    m_giveUp = std::move(giveUp);
}

Tokens TokenEndpoint::redeem(const QString &code, const QByteArray &verifier, const QString &redirectUri) const
{
    return post({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                 {QStringLiteral("code"), code},
                 {QStringLiteral("redirect_uri"), redirectUri},
                 {QStringLiteral("code_verifier"), QString::fromLatin1(verifier)}});
}

Tokens TokenEndpoint::renew(const QString &refreshToken) const
{
    return post({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                 {QStringLiteral("refresh_token"), refreshToken},
                 {QStringLiteral("scope"), m_client.scope.simplified()}});
}

Tokens TokenEndpoint::post(const Parameters &grant) const
{
    // A non-empty text from endpointProblem ends the call before any handle exists.
    if (const QString problem = endpointProblem(m_client.tokenUrl); !problem.isEmpty())
        throw Error(problem);
    Parameters fields = grant;
    // The client id is trimmed. The secret is sent as it stands, and only when set.
    fields << qMakePair(QStringLiteral("client_id"), m_client.clientId.trimmed());
    if (!m_client.clientSecret.isEmpty())
        fields << qMakePair(QStringLiteral("client_secret"), m_client.clientSecret);

    // Everything the handle points to is declared before it.
    const QByteArray url = QUrl(m_client.tokenUrl.trimmed()).toEncoded();
    const QByteArray body = formOf(fields);
    QByteArray answer;
    Bound bound{QDeadlineTimer(m_timeoutMs), m_giveUp};
    // Zeroed so that a buffer libcurl never wrote reads as empty below.
    std::array<char, CURL_ERROR_SIZE> errorBuffer{};
    const CurlList headers = curlList({QStringLiteral("Content-Type: application/x-www-form-urlencoded"),
                                       QStringLiteral("Accept: application/json")});
    const CurlHandle handle = newCurlHandle();
    CURL *curl = handle.get();

    // Keeps libcurl from using signals for its timeouts.
    setOption(curl, CURLOPT_NOSIGNAL, 1L);
    setOption(curl, CURLOPT_ERRORBUFFER, errorBuffer.data());
    setOption(curl, CURLOPT_URL, url.constData());
    // No redirect is followed: the grant goes only where the settings say.
    setOption(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    setOption(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    setOption(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeoutMs));
    setBound(curl, bound);
    setOption(curl, CURLOPT_HTTPHEADER, headers.get());
    setOption(curl, CURLOPT_POSTFIELDS, body.constData());
    // An explicit size, so libcurl does not measure the body with strlen.
    setOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    setOption(curl, CURLOPT_WRITEFUNCTION, keepAnswer);
    setOption(curl, CURLOPT_WRITEDATA, static_cast<void *>(&answer));

    // Either the give-up or the deadline aborts the transfer, so m_giveUp is asked again to tell a
    // cancellation from a timeout.
    if (const CURLcode code = curl_easy_perform(curl); code == CURLE_ABORTED_BY_CALLBACK) {
        throw Error(m_giveUp() ? QStringLiteral("richiesta al server dei token annullata")
                               : QStringLiteral("nessuna risposta dal server dei token entro %1 ms").arg(m_timeoutMs));
    } else if (code != CURLE_OK) {
        // libcurl's detailed text when it wrote one, else the generic text for the code.
        const QString text = QString::fromUtf8(errorBuffer.data());
        throw Error(QStringLiteral("il server dei token non risponde (%1)")
                        .arg(text.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : text));
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return tokensOf(status, answer);
}

} // namespace velmora::mail::oauth
