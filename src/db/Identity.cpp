#include "db/Identity.h"

#include "db/Fdm.h"

#include <QUuid>

namespace velmora {

QString identityTable()
{
    return QStringLiteral("CREATE TABLE IDENTITA (UID VARCHAR(36) NOT NULL)");
}

QString databaseIdentity(Tdm &dm)
{
    // Two workstations that made a row at the same moment: both read the first.
    const QString first = QStringLiteral("select uid from identita ORDER BY uid ROWS 1");
    fb::ResultSet row;
    dm.open(row, first);
    if (row.rowCount() == 0) {
        dm.run(QStringLiteral("INSERT INTO identita (uid) VALUES ('%1')")
                   .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        dm.open(row, first);
    }
    return row.value(0, 0).toString();
}

} // namespace velmora
