#include "db/PlainMail.h"

#include "db/Fdm.h"
#include "db/Sql.h"
#include "db/Upgrade.h"

namespace velmora::plainMail {

void addConsent(Tdm &dm, QStringList &ran)
{
    if (!hasColumn(dm, QStringLiteral("parametri"), QString::fromLatin1(column))) {
        const QString add = QStringLiteral("ALTER TABLE PARAMETRI ADD INVIO_IN_CHIARO CHAR(1)");
        dm.run(add);
        ran << add;
    }
    if (!hasColumn(dm, QStringLiteral("parametri"), QString::fromLatin1(tlsColumn))) {
        const QString add = QStringLiteral("ALTER TABLE PARAMETRI ADD TLS_VISTO VARCHAR(60)");
        dm.run(add);
        ran << add;
    }
}

QString serverOf(const QString &host, int port)
{
    return host.trimmed().toLower() + QLatin1Char(':') + QString::number(port);
}

QString rememberTls(const QString &host, int port)
{
    return QStringLiteral("UPDATE parametri SET tls_visto='%1'").arg(testo_sql(serverOf(host, port).left(60)));
}

} // namespace velmora::plainMail
