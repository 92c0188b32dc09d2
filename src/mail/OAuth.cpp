/*
 * Builds the parts of an OAuth 2.0 authorization-code sign-in with PKCE. It holds two fixed
 * provider descriptions whose addresses may carry a "{tenant}" mark, makes random base64url texts
 * for the state and the verifier, and derives the S256 challenge from the verifier. It puts these
 * into the browser's authorization URL and checks that an endpoint is https, or http on loopback.
 * providerOf finds a provider by its stored key, and the Provider helpers fill in the tenant
 * before the addresses go into a Client.
 */
#include "OAuth.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

namespace velmora::mail::oauth {

namespace {

// QString::replace swaps every occurrence of this mark; an address without it, such as Google's,
// comes back unchanged.
const QString tenantMark = QStringLiteral("{tenant}");

QByteArray base64Url(const QByteArray &bytes)
{
    // Base64url writes '-' and '_' in place of '+' and '/', and the padding is dropped, so the
    // text needs no escaping in a query. For example, 32 bytes become 43 characters.
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool loopback(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1")
           || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString Provider::authorizeUrlFor(const QString &tenant) const
{
    // The copy is needed because replace changes its object in place, and the stored template must
    // stay intact for the next tenant.
    return QString(authorizeUrl).replace(tenantMark, tenant.trimmed());
}

QString Provider::tokenUrlFor(const QString &tenant) const
{
    return QString(tokenUrl).replace(tenantMark, tenant.trimmed());
}

// The static is built on the first call, so the returned reference stays valid for the rest of the
// program.
const Provider &microsoft()
{
    // offline_access brings the refresh token; select_account lets the
    // office pick its mailbox where the browser knows another account.
    static const Provider provider{QStringLiteral("microsoft"),
                                   QStringLiteral("smtp.office365.com"),
                                   587,
                                   QStringLiteral("https://outlook.office.com/SMTP.Send offline_access"),
                                   {{QStringLiteral("prompt"), QStringLiteral("select_account")}},
                                   QStringLiteral("https://login.microsoftonline.com/{tenant}/oauth2/v2.0/authorize"),
                                   QStringLiteral("https://login.microsoftonline.com/{tenant}/oauth2/v2.0/token")};
    return provider;
}

const Provider &google()
{
    // Google gives a refresh token only when asked for offline access, and
    // again at a later sign-in only with the consent page shown.
    static const Provider provider{QStringLiteral("google"),
                                   QStringLiteral("smtp.gmail.com"),
                                   587,
                                   QStringLiteral("https://mail.google.com/"),
                                   {{QStringLiteral("access_type"), QStringLiteral("offline")},
                                    {QStringLiteral("prompt"), QStringLiteral("consent")}},
                                   QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"),
                                   QStringLiteral("https://oauth2.googleapis.com/token")};
    return provider;
}

const Provider *providerOf(const QString &key)
{
    // Looks through the two providers in order. Any other key, the empty one included, gives
    // nullptr.
    for (const Provider *provider : {&microsoft(), &google()})
        if (provider->key == key)
            return provider;
    return nullptr;
}

QByteArray randomText(int bytes)
{
    // The buffer is left uninitialized because generate overwrites every byte from begin to end.
    QByteArray random(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(random.begin(), random.end());
    return base64Url(random);
}

QByteArray challengeOf(const QByteArray &verifier)
{
    // Hashes the verifier's base64url text, not the random bytes behind it, as S256 requires. The
    // 32-byte digest becomes 43 characters.
    return base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
}

Pkce newPkce()
{
    // 32 bytes make the 43 characters that RFC 7636 asks at the least.
    const QByteArray verifier = randomText(32);
    return {verifier, challengeOf(verifier)};
}

QUrl authorizationUrl(const Client &client, const QString &redirectUri, const QByteArray &challenge,
                      const QByteArray &state)
{
    QUrl url(client.authorizeUrl.trimmed());
    const Parameters parameters{{QStringLiteral("response_type"), QStringLiteral("code")},
                                {QStringLiteral("client_id"), client.clientId.trimmed()},
                                {QStringLiteral("redirect_uri"), redirectUri},
                                {QStringLiteral("scope"), client.scope.simplified()},
                                {QStringLiteral("state"), QString::fromLatin1(state)},
                                {QStringLiteral("code_challenge"), QString::fromLatin1(challenge)},
                                {QStringLiteral("code_challenge_method"), QStringLiteral("S256")}};
    // Every value fully encoded: a '+' or '&' in it stays itself.
    QStringList items;
    // A query already in the configured address is kept in its encoded form and goes first.
    if (url.hasQuery())
        items << url.query(QUrl::FullyEncoded);
    // Extra parameters follow the standard ones without removing duplicates, so a name in both
    // appears twice. Only values are percent-encoded; names go in as written.
    for (const auto &[name, value] : parameters + client.extraAuthorize)
        items << name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    // Because the items are already encoded, StrictMode takes them as they are. A stray invalid
    // character then makes the URL invalid instead of being corrected.
    url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QString endpointProblem(const QString &url)
{
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    // For example, "login.example/token" parses as a relative path with no host and gets the first
    // message. The message quotes the untrimmed text.
    if (!address.isValid() || address.host().isEmpty() || address.isRelative())
        return QStringLiteral("l'indirizzo \"%1\" non è un indirizzo web completo (https://...).").arg(url);
    if (address.scheme() == QLatin1String("https")
        || (address.scheme() == QLatin1String("http") && loopback(address.host())))
        return {};
    return QStringLiteral("l'indirizzo \"%1\" non è cifrato (https): l'accesso alla posta non passa in chiaro "
                          "sulla rete.")
        .arg(url);
}

} // namespace velmora::mail::oauth
