#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace velmora {

class Tdm;

namespace fb {
class ResultSet;
}

// The sign-in of the mail account kept in parametri, for every workstation:
// the password (user_name and pw, as ever) or an OAuth 2.0 provider's
// tokens. Older copies of the program do not know these columns and keep
// sending with the password they find.
namespace oauthMail {

// accesso_posta: "password" (or null), "microsoft", "google".
inline const QString passwordKind = QStringLiteral("password");

// What a row says of its sign-in.
struct SignIn {
    QString kind;
    QString clientId;
    QString clientSecret;
    QString tenant;
    QString authorizeUrl;
    QString tokenUrl;
    QString scope;
    QString refreshToken;   // empty before the first sign-in and after a refused renewal
    QString accessToken;
    QDateTime expiry;       // of the access token, by the clock of the workstation that got it

    bool password() const { return kind.isEmpty() || kind == passwordKind; }
};

// The sign-in of the set's current row; a set without the columns (a
// database not upgraded) signs in with the password.
SignIn read(const fb::ResultSet &settings);
// The row read anew.
SignIn reread(Tdm &dm);
// The row signs in with a provider and holds no refresh token: the mails
// wait until someone signs in again.
bool signInNeeded(Tdm &dm);

// Upgrade step: adds the columns, all together. Appends what it ran.
void addColumns(Tdm &dm, QStringList &ran);

// The assignments that save the sign-in's settings with the page. The
// tokens stay only while the provider, the registration and the token
// address stay the same.
QStringList settingsAssignments(const SignIn &signIn);
// The statement after a sign-in: its settings and its tokens.
QString signedIn(const SignIn &signIn);
// The statement after a renewal: the new access token and its expiry, and
// the refresh token the provider rotated (or the one used). Changes the row
// only while it still holds the refresh token used, so that a renewal by
// another workstation meanwhile is not undone.
QString renewed(const QString &usedRefreshToken, const QString &refreshToken, const QString &accessToken,
                const QDateTime &expiry);
// The statement after a refused renewal: the tokens go, while the row
// still holds the refresh token refused.
QString forgotten(const QString &refusedRefreshToken);

} // namespace oauthMail
} // namespace velmora
