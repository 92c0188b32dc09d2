#include "db/RestoreCheck.h"

#include "fb/Error.h"
#include "fb/ResultSet.h"
#include "fb/Transaction.h"

#include <QLocale>

namespace velmora::maintenance {

namespace {

// Through the server that made it, or the engine inside the client where
// the services fell back on it.
void attach(fb::Attachment &att, const fb::ServiceSite &site, const fb::Login &login, const QString &path)
{
    if (site.host.isEmpty()) {
        att.attach(path, login, true);
        return;
    }
    try {
        att.attach(site.host + QLatin1Char(':') + path, login);
    } catch (const fb::Error &e) {
        if (!site.embeddedWhenNoServer || !e.networkError())
            throw;
        att.attach(path, login, true);
    }
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

QString Checked::text() const
{
    const QLocale italian(QLocale::Italian);
    return QStringLiteral("in linea, %1 tabelle, %2 righe").arg(italian.toString(tables), italian.toString(rows));
}

Checked checkRestored(const fb::ServiceSite &site, const fb::Login &login, const QString &path)
{
    fb::Attachment att;
    try {
        attach(att, site, login, path);
    } catch (const fb::Error &e) {
        throw Error(QStringLiteral("Il database ripristinato non si lascia aprire, perciò non è stato usato.\n")
                    + e.text());
    }
    fb::Transaction tr(att);
    fb::ResultSet set;
    Checked checked;
    try {
        set.open(tr, QStringLiteral("select mon$shutdown_mode from mon$database"));
        if (set.value(0, 0).toLongLong() != 0)
            throw Error(QStringLiteral("Il database ripristinato è rimasto chiuso dal motore (shutdown), per esempio "
                                       "perché un indice non si è potuto attivare: perciò non è stato usato."));
        set.open(tr, QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                    "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null"));
        QStringList tables;
        for (int row = 0; row < set.rowCount(); ++row)
            tables << set.value(row, 0).toString();
        checked.tables = static_cast<int>(tables.size());
        for (const QString &table : tables) {
            set.open(tr, QStringLiteral("select count(*) from ") + quoted(table));
            checked.rows += set.value(0, 0).toLongLong();
        }
        set.close();
        tr.commit();
    } catch (const fb::Error &e) {
        throw Error(QStringLiteral("Il database ripristinato non si lascia leggere, perciò non è stato usato.\n")
                    + e.text());
    }
    return checked;
}

} // namespace velmora::maintenance
