#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace velmora::mail::oauth {

using Parameters = QList<QPair<QString, QString>>;

// The office's application registration at a provider that speaks OAuth 2.0
// (RFC 6749), as a public client: no secret, or one that the provider gives
// to every copy of a desktop program and calls not confidential (Google).
struct Client {
    QString authorizeUrl;
    QString tokenUrl;
    QString clientId;
    QString clientSecret;   // empty where the provider asks none
    QString scope;
    Parameters extraAuthorize;   // the provider's own parameters of the authorization request
};

// A provider whose values the settings page fills in.
struct Provider {
    QString key;        // as the settings store the choice
    QString smtpHost;
    int smtpPort;
    QString scope;
    Parameters extraAuthorize;
    // The two addresses, "{tenant}" standing for the tenant where there is one.
    QString authorizeUrl;
    QString tokenUrl;

    QString authorizeUrlFor(const QString &tenant) const;
    QString tokenUrlFor(const QString &tenant) const;
};

// Microsoft 365 (Microsoft identity platform, SMTP AUTH with SMTP.Send) and
// Google Workspace (full mail scope, which SMTP needs).
const Provider &microsoft();
const Provider &google();
// The provider of this key; nullptr for another key (the password).
const Provider *providerOf(const QString &key);
// The tenant that lets any work or school account of Microsoft sign in.
inline const QString defaultTenant = QStringLiteral("organizations");

// A random text of `bytes` bytes from the system's generator, in base64url
// without padding: a state, a code verifier.
QByteArray randomText(int bytes);

// Proof Key for Code Exchange (RFC 7636), method S256: the verifier stays in
// this program, the challenge goes out with the authorization request.
struct Pkce {
    QByteArray verifier;
    QByteArray challenge;
};
Pkce newPkce();
QByteArray challengeOf(const QByteArray &verifier);

// The authorization request (code flow with PKCE) that the browser opens.
QUrl authorizationUrl(const Client &client, const QString &redirectUri, const QByteArray &challenge,
                      const QByteArray &state);

// Why this address is not fit for the flow, empty when it is: it must be a
// whole https address, or http on this computer's loopback (a local proxy,
// the tests), so that no token or code crosses the network in clear.
QString endpointProblem(const QString &url);

} // namespace velmora::mail::oauth
