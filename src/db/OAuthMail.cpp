/*
 * Maps the mail sign-in (SignIn) onto columns of table parametri and builds the SQL that reads,
 * adds and writes them. One table of columns, each with its name, SQL type and a member pointer
 * into SignIn, drives reading a row, adding the columns in an upgrade and building SET
 * assignments. The two tokens and the expiry are kept apart from the settings columns so that
 * their writes go through a width check and a timestamp format of their own. The statements that
 * renew or forget tokens only touch a row that still holds the refresh token they name.
 */
#include "db/OAuthMail.h"

#include "db/Fdm.h"
#include "db/Sql.h"
#include "db/Statements.h"
#include "db/Upgrade.h"
#include "platform/Error.h"

#include <utility>

namespace velmora::oauthMail {

namespace {

// A column of the sign-in and the part of SignIn it holds.
struct Column {
    const char *name;
    const char *type;
    // read and the statement builders reach the matching SignIn member as signIn.*field, so each
    // column is listed only once.
    QString SignIn::*field;
};

// Saved with the settings page. The tokens are ASCII: they are kept as
// bytes, one byte each, which leaves the row of parametri room to grow.
const Column settingsColumns[] = {
    {"accesso_posta", "VARCHAR(10)", &SignIn::kind},
    {"oauth_client_id", "VARCHAR(200)", &SignIn::clientId},
    {"oauth_segreto", "VARCHAR(200)", &SignIn::clientSecret},
    {"oauth_tenant", "VARCHAR(100)", &SignIn::tenant},
    {"oauth_url_autorizza", "VARCHAR(300)", &SignIn::authorizeUrl},
    {"oauth_url_token", "VARCHAR(300)", &SignIn::tokenUrl},
    {"oauth_ambito", "VARCHAR(300)", &SignIn::scope},
};
// Not among settingsColumns: the settings page never writes them directly; signedIn and renewed
// do, through tokenAssignments.
const Column refreshColumn{"oauth_rinnovo", "VARCHAR(6000) CHARACTER SET OCTETS", &SignIn::refreshToken};
const Column accessColumn{"oauth_accesso", "VARCHAR(12000) CHARACTER SET OCTETS", &SignIn::accessToken};
// Must equal the VARCHAR widths of the two columns above, since tokenOf checks against these
// numbers.
constexpr int refreshWidth = 6000;
constexpr int accessWidth = 12000;
const QString expiryColumn = QStringLiteral("oauth_scadenza");

QString nameOf(const Column &column)
{
    return QString::fromLatin1(column.name);
}

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + testo_sql(text) + QLatin1Char('\'');
}

QString stampOf(const QDateTime &moment)
{
    return quoted(moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

// A refresh token of 6001 characters against width 6000 throws; one of 6000 passes and is quoted.
QString tokenOf(const QString &token, int width)
{
    // Longer than any token seen: told, rather than cut into one that fails.
    if (token.size() > width)
        throw Error(QStringLiteral("il fornitore ha dato un codice di accesso di %1 caratteri, più di quanti "
                                   "l'archivio ne può tenere (%2)")
                        .arg(token.size())
                        .arg(width));
    return quoted(token);
}

// Either token being too long throws before any statement text is returned, so nothing partial is
// written.
QString tokenAssignments(const SignIn &signIn)
{
    return nameOf(refreshColumn) + QLatin1Char('=') + tokenOf(signIn.refreshToken, refreshWidth) + QStringLiteral(", ")
           + nameOf(accessColumn) + QLatin1Char('=') + tokenOf(signIn.accessToken, accessWidth) + QStringLiteral(", ")
           + expiryColumn + QLatin1Char('=') + stampOf(signIn.expiry);
}

// A column absent from the result set reads as an empty string rather than failing.
QString text(const fb::ResultSet &settings, const Column &column)
{
    const int index = settings.columnIndex(nameOf(column));
    return index < 0 ? QString() : settings.value(settings.row(), index).toString();
}

} // namespace

SignIn read(const fb::ResultSet &settings)
{
    SignIn signIn;
    // An empty set, or a cursor past its end, gives a SignIn whose fields all keep their defaults.
    if (settings.rowCount() == 0 || settings.eof())
        return signIn;
    for (const Column &column : settingsColumns)
        signIn.*column.field = text(settings, column);
    for (const Column &column : {refreshColumn, accessColumn})
        signIn.*column.field = text(settings, column);
    // A missing expiry column leaves expiry as a default QDateTime.
    if (const int index = settings.columnIndex(expiryColumn); index >= 0)
        signIn.expiry = settings.value(settings.row(), index).toDateTime();
    return signIn;
}

SignIn reread(Tdm &dm)
{
    // In a set of its own: t_par may be what the settings page shows.
    fb::ResultSet row;
    dm.open(row, sql::settings());
    return read(row);
}

bool signInNeeded(Tdm &dm)
{
    const SignIn signIn = reread(dm);
    // True only when signIn.password() is false and no refresh token is stored.
    return !signIn.password() && signIn.refreshToken.isEmpty();
}

void addColumns(Tdm &dm, QStringList &ran)
{
    // Added in one statement: all of them or none.
    if (hasColumn(dm, QStringLiteral("parametri"), nameOf(settingsColumns[0])))
        return;
    QStringList additions;
    for (const Column &column : settingsColumns)
        additions << QStringLiteral("ADD ") + nameOf(column).toUpper() + QLatin1Char(' ') + QLatin1String(column.type);
    for (const Column &column : {refreshColumn, accessColumn})
        additions << QStringLiteral("ADD ") + nameOf(column).toUpper() + QLatin1Char(' ') + QLatin1String(column.type);
    additions << QStringLiteral("ADD ") + expiryColumn.toUpper() + QStringLiteral(" TIMESTAMP");
    const QString add = QStringLiteral("ALTER TABLE PARAMETRI ") + additions.join(QStringLiteral(", "));
    dm.run(add);
    ran << add;
}

QStringList settingsAssignments(const SignIn &signIn)
{
    // The tokens first: their test reads the row as it was.
    const QString same = QStringLiteral("accesso_posta IS NOT DISTINCT FROM %1 AND oauth_client_id IS NOT DISTINCT "
                                        "FROM %2 AND oauth_url_token IS NOT DISTINCT FROM %3")
                             .arg(quoted(signIn.kind), quoted(signIn.clientId), quoted(signIn.tokenUrl));
    QStringList assignments;
    for (const QString &token : {nameOf(refreshColumn), nameOf(accessColumn), expiryColumn})
        assignments << QStringLiteral("%1=CASE WHEN %2 THEN %1 ELSE NULL END").arg(token, same);
    for (const Column &column : settingsColumns)
        assignments << nameOf(column) + QLatin1Char('=') + quoted(signIn.*column.field);
    return assignments;
}

QString signedIn(const SignIn &signIn)
{
    QStringList assignments;
    for (const Column &column : settingsColumns)
        assignments << nameOf(column) + QLatin1Char('=') + quoted(signIn.*column.field);
    // No WHERE clause: every row of parametri is set.
    return QStringLiteral("UPDATE parametri SET ") + assignments.join(QStringLiteral(", ")) + QStringLiteral(", ")
           + tokenAssignments(signIn);
}

QString renewed(const QString &usedRefreshToken, const QString &refreshToken, const QString &accessToken,
                const QDateTime &expiry)
{
    SignIn tokens;
    tokens.refreshToken = refreshToken;
    tokens.accessToken = accessToken;
    tokens.expiry = expiry;
    // If the stored refresh token is no longer the one used, for instance renewed elsewhere
    // meanwhile, no row is updated.
    return QStringLiteral("UPDATE parametri SET ") + tokenAssignments(tokens) + QStringLiteral(" WHERE ")
           + nameOf(refreshColumn) + QLatin1Char('=') + quoted(usedRefreshToken);
}

QString forgotten(const QString &refusedRefreshToken)
{
    // Clears the tokens and expiry only while the refused token is still the stored one, so a
    // newer token stays.
    return QStringLiteral("UPDATE parametri SET %1=NULL, %2=NULL, %3=NULL WHERE %1=%4")
        .arg(nameOf(refreshColumn), nameOf(accessColumn), expiryColumn, quoted(refusedRefreshToken));
}

} // namespace velmora::oauthMail
