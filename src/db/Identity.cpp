#include "db/Identity.h"

#include "db/Fdm.h"
#include "db/Upgrade.h"

#include <QStringList>

namespace velmora {

namespace {

// One row at most: the key on a column that holds 1 in every row. Two
// workstations making the row at the same moment: the second one is
// refused at once (transactions that do not wait) and reads the first's.
const QString table = QStringLiteral(
    "CREATE TABLE IDENTITA (UID VARCHAR(36) NOT NULL, UNA SMALLINT DEFAULT 1 NOT NULL, "
    "CONSTRAINT UQ_IDENTITA UNIQUE (UNA), CONSTRAINT CK_IDENTITA CHECK (UNA = 1))");
const QString oneRowKey = QStringLiteral(
    "ALTER TABLE IDENTITA ADD UNA SMALLINT DEFAULT 1 NOT NULL, ADD CONSTRAINT UQ_IDENTITA UNIQUE (UNA), "
    "ADD CONSTRAINT CK_IDENTITA CHECK (UNA = 1)");
// Rows that two workstations made at once before the key: every reader
// took the first by uid, which stays.
const QString oneRowLeft =
    QStringLiteral("DELETE FROM IDENTITA WHERE UID > (SELECT MIN(UID) FROM IDENTITA)");
// One statement, one transaction: made once, whoever comes first.
const QString row = QStringLiteral(
    "INSERT INTO IDENTITA (UID) SELECT LOWER(UUID_TO_CHAR(GEN_UUID())) FROM RDB$DATABASE "
    "WHERE NOT EXISTS (SELECT 1 FROM IDENTITA)");
const QString first = QStringLiteral("select uid from identita ORDER BY uid ROWS 1");

bool tableExists(Tdm &dm)
{
    // In a set of its own: the pages' lists keep their statements.
    fb::ResultSet found;
    dm.open(found, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'IDENTITA'"));
    return found.value(0, 0).toLongLong() > 0;
}

QString read(Tdm &dm)
{
    fb::ResultSet found;
    dm.open(found, first);
    return found.rowCount() > 0 ? found.value(0, 0).toString() : QString();
}

} // namespace

QStringList identityCreation()
{
    return {table, row};
}

void addIdentity(Tdm &dm, QStringList &ran)
{
    if (!tableExists(dm)) {
        dm.run(table);
        ran << table;
    } else if (!hasColumn(dm, QStringLiteral("identita"), QStringLiteral("una"))) {
        const QStringList make{oneRowLeft, oneRowKey};
        // The key waits for a moment when no older copy uses the table.
        if (dm.tryRun({oneRowLeft}) && dm.tryRun({oneRowKey}))
            ran << make;
    }
    if (read(dm).isEmpty() && dm.tryRun({row}))
        ran << row;
}

QString databaseIdentity(Tdm &dm)
{
    QString uid = read(dm);
    if (uid.isEmpty()) {
        // Refused when another workstation is making it right now: its row is read below.
        dm.tryRun({row});
        uid = read(dm);
    }
    if (uid.isEmpty())
        throw fb::Error(QStringLiteral("Il nome del database (tabella identita) non è ancora stato scritto: riprovare "
                                       "fra qualche secondo."),
                        {});
    return uid;
}

} // namespace velmora
