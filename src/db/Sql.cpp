#include "db/Sql.h"

#include "platform/HostAddress.h"

namespace velmora {

QString data_sql(const QString &date)
{
    if (date.isEmpty() || date == QLatin1String("  /  /    "))
        return QStringLiteral("null");
    QString literal = date.mid(3, 3) + date.mid(0, 3) + date.mid(6, 4);
    // Firebird reads a blank year as the current one: a partly typed date
    // would be stored as another day instead of being refused.
    literal.replace(QLatin1Char(' '), QLatin1Char('_'));
    return QLatin1Char('\'') + literal + QLatin1Char('\'');
}

QString testo_sql(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

QString ip_locale()
{
    // Looked up again only when the workstation's addresses changed (a
    // network joined or left), or while there is no key: a lookup may take
    // its whole bound, and the key is read at every connection and watch.
    static QString state;
    static QString key;
    if (const QString now = networkState(); now != state || key.isEmpty()) {
        key = hostIpv4();
        state = now;
    }
    return key;
}

} // namespace velmora
