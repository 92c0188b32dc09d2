#include "alarms/MailAccess.h"

#include "db/Fdm.h"
#include "mail/SmtpClient.h"
#include "mail/TokenEndpoint.h"
#include "platform/Clock.h"
#include "platform/QuitRequest.h"

namespace velmora {

const QString signInExpiredText = QStringLiteral("Accesso alla posta scaduto: ripetere Accedi... in Parametri");

namespace {

// What is kept of a renewal is for the next sends: a failure to keep it
// leaves the row as it was, and this send goes on.
void keep(Tdm &dm, const QString &statement)
{
    try {
        dm.run(statement);
    } catch (const Error &) {
        if (dm.tr_query.active())
            dm.tr_query.rollback();
    }
}

bool lasting(const oauthMail::SignIn &signIn)
{
    return !signIn.accessToken.isEmpty() && signIn.expiry.isValid()
           && now().secsTo(signIn.expiry) > renewBeforeSeconds;
}

} // namespace

mail::oauth::Client clientOf(const oauthMail::SignIn &signIn)
{
    const mail::oauth::Provider *provider = mail::oauth::providerOf(signIn.kind);
    return {signIn.authorizeUrl, signIn.tokenUrl, signIn.clientId, signIn.clientSecret, signIn.scope,
            provider ? provider->extraAuthorize : mail::oauth::Parameters{}};
}

QString accessToken(Tdm &dm, const oauthMail::SignIn &given, bool renew)
{
    oauthMail::SignIn signIn = given;
    // A second round only when another workstation put a new refresh
    // token in the row while this one was being refused.
    for (int round = 0; round < 2; ++round) {
        if (signIn.refreshToken.isEmpty())
            throw SignInExpired();
        if (!renew && lasting(signIn))
            return signIn.accessToken;
        mail::oauth::TokenEndpoint endpoint(clientOf(signIn));
        endpoint.setGiveUp(quitRequested);
        try {
            const mail::oauth::Tokens tokens = endpoint.renew(signIn.refreshToken);
            keep(dm, oauthMail::renewed(signIn.refreshToken,
                                        tokens.refresh.isEmpty() ? signIn.refreshToken : tokens.refresh,
                                        tokens.access, now().addSecs(tokens.expiresInSeconds)));
            return tokens.access;
        } catch (const mail::oauth::TokenRefused &) {
            const oauthMail::SignIn current = oauthMail::reread(dm);
            if (current.refreshToken.isEmpty() || current.refreshToken == signIn.refreshToken) {
                keep(dm, oauthMail::forgotten(signIn.refreshToken));
                throw SignInExpired();
            }
            signIn = current;
            renew = false;   // its access token serves while it lasts
        }
    }
    throw SignInExpired();
}

QString sendSignedIn(Tdm &dm, mail::SmtpClient &client, const mail::MailMessage &message,
                     const oauthMail::SignIn &signIn)
{
    if (signIn.password())
        return client.send(message);
    client.setBearer(accessToken(dm, signIn));
    try {
        return client.send(message);
    } catch (const mail::LoginRefused &) {
        // The row as it is now: this very send may have renewed it.
        client.setBearer(accessToken(dm, oauthMail::reread(dm), true));
        return client.send(message);
    }
}

} // namespace velmora
