#pragma once

#include "OAuth.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <functional>

namespace velmora::mail::oauth {

// What the token endpoint grants.
struct Tokens {
    QString access;
    QString refresh;        // empty when the provider keeps the one it had
    int expiresInSeconds = 0;   // as the provider says, or an hour when it says nothing
};

// The provider refused the grant with an OAuth error (RFC 6749, 5.2): the
// code, or the refresh token, is no good any more (revoked, expired, the
// account's password changed), or the registration does not allow it. Only
// signing in again mends it. The text is the provider's error, never a
// token.
class TokenRefused : public Error {
public:
    using Error::Error;
};

// The token endpoint of one registration: the authorization code and the
// refresh token grants, over one bounded HTTP exchange each (libcurl). No
// code, verifier or token reaches a text this class makes.
class TokenEndpoint {
public:
    static constexpr int defaultTimeoutMs = 30000;

    explicit TokenEndpoint(Client client);
    // Bound on each exchange (positive).
    void setTimeoutMs(int milliseconds);
    // Asked again and again during the exchange; true ends it at once.
    void setGiveUp(std::function<bool()> giveUp);

    // Trades the authorization code for tokens (RFC 6749, 4.1.3, with the
    // PKCE verifier). Throws TokenRefused, or Error when the exchange fails.
    Tokens redeem(const QString &code, const QByteArray &verifier, const QString &redirectUri) const;
    // A new access token from the refresh token (RFC 6749, 6). Throws
    // TokenRefused, or Error when the exchange fails (the network, the
    // server's own fault): then the refresh token may still be good.
    Tokens renew(const QString &refreshToken) const;

private:
    Tokens post(const Parameters &grant) const;

    Client m_client;
    int m_timeoutMs = defaultTimeoutMs;
    std::function<bool()> m_giveUp = [] { return false; };
};

} // namespace velmora::mail::oauth

Q_DECLARE_METATYPE(velmora::mail::oauth::Tokens)
