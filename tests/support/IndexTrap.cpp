#include "IndexTrap.h"

#include "db/Fdm.h"
#include "db/Sql.h"

namespace velmora::test {

void setIndexTrap(Tdm &dm)
{
    dm.run(QStringLiteral("CREATE TABLE prova (n INTEGER)"));
    dm.run(QStringLiteral("INSERT INTO prova (n) VALUES (1)"));
    dm.run(QStringLiteral("INSERT INTO prova (n) VALUES (2)"));
    // The name as the engine itself tells it, through a server or not.
    fb::ResultSet name;
    dm.open(name, QStringLiteral("select rdb$get_context('SYSTEM', 'DB_NAME') from rdb$database"));
    const QString here = name.value(0, 0).toString();
    name.close();
    dm.run(QStringLiteral("CREATE UNIQUE INDEX prova_solo_qui ON prova COMPUTED BY "
                          "(CASE WHEN rdb$get_context('SYSTEM', 'DB_NAME') = '%1' THEN n ELSE 0 END)")
               .arg(testo_sql(here)));
}

} // namespace velmora::test
