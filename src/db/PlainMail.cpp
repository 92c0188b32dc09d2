#include "db/PlainMail.h"

#include "db/Fdm.h"
#include "db/Upgrade.h"

namespace velmora::plainMail {

void addConsent(Tdm &dm, QStringList &ran)
{
    if (!hasColumn(dm, QStringLiteral("parametri"), QString::fromLatin1(column))) {
        const QString add = QStringLiteral("ALTER TABLE PARAMETRI ADD INVIO_IN_CHIARO CHAR(1)");
        dm.run(add);
        ran << add;
    }
    // Also when the column came on an earlier start and this step failed
    // after it, or an older copy of the program saved the settings since.
    const QString inUse = QStringLiteral("INVIO_IN_CHIARO IS NULL AND SMTP IS NOT NULL AND TRIM(SMTP) <> ''");
    // A set of its own: t_par stays as the upgrade left it.
    fb::ResultSet settings;
    dm.open(settings, QStringLiteral("select count(*) from parametri where ") + inUse);
    if (settings.value(0, 0).toLongLong() == 0)
        return;
    settings.close();
    const QString allow = QStringLiteral("UPDATE PARAMETRI SET INVIO_IN_CHIARO = 'S' WHERE ") + inUse;
    dm.run(allow);
    ran << allow;
}

} // namespace velmora::plainMail
