#pragma once

#include "db/OAuthMail.h"
#include "mail/OAuth.h"
#include "platform/Error.h"

#include <QString>

namespace velmora {

class Tdm;

namespace mail {
class MailMessage;
class SmtpClient;
}

// What the alarm window, the mail log and the notice say while the mails
// wait for someone to sign in again.
extern const QString signInExpiredText;

// The provider no longer renews the sign-in (revoked, expired, the
// account's password changed), or no one signed in yet: only "Accedi..."
// mends it. The mails wait in the queue meanwhile.
class SignInExpired : public Error {
public:
    SignInExpired() : Error(signInExpiredText) {}
};

// An access token is renewed this long before it expires, so that it does
// not run out in the middle of a send.
constexpr int renewBeforeSeconds = 300;

// The registration that the sign-in of the row names.
mail::oauth::Client clientOf(const oauthMail::SignIn &signIn);

// A valid access token for the sign-in of the settings row: the one kept
// while it lasts (unless `renew`), else a new one from the refresh token,
// kept in the row with the refresh token the provider rotated, for every
// workstation. A refresh token refused and not replaced meanwhile by
// another workstation is forgotten: SignInExpired, as when there is none.
// Any other failure (the provider cannot be reached) throws Error, and the
// refresh token stays for the next try.
QString accessToken(Tdm &dm, const oauthMail::SignIn &signIn, bool renew = false);

// Sends the message through the client as the settings row signs in: the
// password, or XOAUTH2 with an access token. A token that the server
// refuses (revoked before its time, a clock that runs late) is renewed once
// and the message sent again.
QString sendSignedIn(Tdm &dm, mail::SmtpClient &client, const mail::MailMessage &message,
                     const oauthMail::SignIn &signIn);

} // namespace velmora
