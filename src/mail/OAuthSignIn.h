#pragma once

#include "OAuth.h"
#include "RedirectListener.h"
#include "TokenEndpoint.h"

#include <QObject>

#include <memory>

namespace velmora {
class JobThread;
}

namespace velmora::mail::oauth {

// One sign-in with the authorization code and PKCE (RFC 6749, 7636, 8252):
// the system's browser opens the provider's page, the listener on
// 127.0.0.1 takes the redirect, and the code is traded for tokens on a
// thread of its own. Nothing of it waits on the user-interface thread; a
// cancel, the listener's bound or a quit request of the program ends it.
// The verifier never leaves this object but for the token endpoint.
class OAuthSignIn : public QObject {
    Q_OBJECT
public:
    explicit OAuthSignIn(QObject *parent = nullptr);
    ~OAuthSignIn() override;

    // Starts the sign-in for this registration. Throws velmora::Error (in
    // Italian) when it cannot: an address that is not fit, no port, no
    // browser.
    void start(const Client &client, int boundMs = RedirectListener::defaultBoundMs);
    // Ends it without a signal.
    void cancel();
    bool running() const;

Q_SIGNALS:
    // With a refresh token: the registration gave lasting access.
    void signedIn(const velmora::mail::oauth::Tokens &tokens);
    // Why not, in Italian, without any code or token in it.
    void failed(const QString &text);

private:
    void redeem(const QString &code);
    void redeemed();
    void fail(const QString &text);

    RedirectListener m_listener;
    Client m_client;
    QString m_redirectUri;
    QByteArray m_verifier;
    std::unique_ptr<JobThread> m_exchange;
    std::shared_ptr<Tokens> m_tokens;
};

} // namespace velmora::mail::oauth
