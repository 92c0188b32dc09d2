#include "db/ChangeCounter.h"

#include "db/Fdm.h"

namespace velmora::changeCounter {

namespace {

const QString sequence = QStringLiteral("CREATE SEQUENCE GEN_SCADENZE_MODIFICHE");
// An UPDATE that changes no column (the lock idiom's) is not a change.
const QString trigger = QStringLiteral(
    "CREATE TRIGGER SCADENZE_MODIFICHE FOR SCADENZE ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 20 AS "
    "DECLARE n BIGINT; "
    "BEGIN "
    "IF (UPDATING) THEN BEGIN "
    "IF (NEW.ID IS DISTINCT FROM OLD.ID OR NEW.DATA IS DISTINCT FROM OLD.DATA OR NEW.ORA IS DISTINCT FROM OLD.ORA "
    "OR NEW.SCADENZA IS DISTINCT FROM OLD.SCADENZA OR NEW.MAIL IS DISTINCT FROM OLD.MAIL "
    "OR NEW.LETTO IS DISTINCT FROM OLD.LETTO OR NEW.PC IS DISTINCT FROM OLD.PC) THEN "
    "n = GEN_ID(GEN_SCADENZE_MODIFICHE, 1); "
    "END ELSE n = GEN_ID(GEN_SCADENZE_MODIFICHE, 1); "
    "END");
const QString messagesIndex = QStringLiteral("CREATE INDEX IX_MESSAGGI_PC ON MESSAGGI (PC)");
// For a database without the unique key on date, time and workstation
// (older than it, or with rows that break it): the minute's query finds its
// deadlines by index all the same.
const QString momentIndex = QStringLiteral("CREATE INDEX IX_SCADENZE_DATA_ORA ON SCADENZE (DATA, ORA)");
const QString momentIndexed = QStringLiteral(
    "select count(*) from rdb$indices i join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name "
    "where i.rdb$relation_name = 'SCADENZE' and s.rdb$field_position = 0 and trim(s.rdb$field_name) = 'DATA' "
    "and coalesce(i.rdb$index_inactive, 0) = 0");

bool anyRow(Tdm &dm, const QString &count)
{
    // In a set of its own: the pages' lists keep their statements.
    fb::ResultSet found;
    dm.open(found, count);
    return found.value(0, 0).toLongLong() > 0;
}

// Whether the system table holds an object of that name.
bool exists(Tdm &dm, const QString &table, const QString &column, const QString &name)
{
    return anyRow(dm, QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + column
                          + QStringLiteral(" = '") + name + QLatin1Char('\''));
}

// A table that another workstation is using can refuse them: the database
// works without them as before (the lists read every minute, the queries
// without their index), and the next connection tries again.
void tryToMake(Tdm &dm, const QStringList &make, QStringList &ran)
{
    if (dm.tryRun(make))
        ran << make;
}

} // namespace

QStringList creation()
{
    return {sequence, trigger, messagesIndex};
}

void add(Tdm &dm, QStringList &ran)
{
    QStringList make;
    if (!exists(dm, QStringLiteral("rdb$generators"), QStringLiteral("rdb$generator_name"),
                QStringLiteral("GEN_SCADENZE_MODIFICHE")))
        make << sequence;
    if (!exists(dm, QStringLiteral("rdb$triggers"), QStringLiteral("rdb$trigger_name"),
                QStringLiteral("SCADENZE_MODIFICHE")))
        make << trigger;
    // The trigger needs its sequence: both in one transaction, or neither.
    if (!make.isEmpty())
        tryToMake(dm, make, ran);
    if (!exists(dm, QStringLiteral("rdb$indices"), QStringLiteral("rdb$index_name"), QStringLiteral("IX_MESSAGGI_PC")))
        tryToMake(dm, {messagesIndex}, ran);
    if (!anyRow(dm, momentIndexed))
        tryToMake(dm, {momentIndex}, ran);
}

QString reading()
{
    return QStringLiteral("select gen_id(GEN_SCADENZE_MODIFICHE, 0) from rdb$database");
}

} // namespace velmora::changeCounter
