#include "db/LockHolder.h"

#include "db/Fdm.h"
#include "db/Sql.h"
#include "db/Statements.h"

namespace velmora::lockHolder {

namespace {

const QString variable = QStringLiteral("VELMORA_PC");

} // namespace

void announce(fb::Attachment &db, const QString &pc)
{
    fb::Transaction t(db);
    try {
        t.start();
        db.execute(t, QStringLiteral("EXECUTE BLOCK AS DECLARE n INTEGER; BEGIN n = RDB$SET_CONTEXT('USER_SESSION', '")
                          + variable + QStringLiteral("', '") + testo_sql(pc) + QStringLiteral("'); END"));
        t.commit();
    } catch (const fb::Error &) {
        // The transaction is rolled back as it goes; a lost connection is
        // noticed by the next step of the connection.
    }
}

std::optional<LockHolder> of(Tdm &dm, const fb::Error &refusal)
{
    if (!refusal.otherTransaction())
        return std::nullopt;
    // A transaction of its own: the monitoring tables are read once per
    // transaction, and the lists' transaction never ends.
    fb::Transaction t(dm.db);
    fb::ResultSet rows;
    try {
        rows.open(t, QStringLiteral("select first 1 c.mon$variable_value from mon$transactions t "
                                    "join mon$context_variables c on c.mon$attachment_id = t.mon$attachment_id "
                                    "where t.mon$transaction_id = ")
                         + QString::number(*refusal.otherTransaction())
                         + QStringLiteral(" and c.mon$variable_name = '") + variable + QLatin1Char('\''));
        if (rows.rowCount() == 0)
            return std::nullopt;
        LockHolder holder{rows.value(0, 0).toString(), {}};
        rows.open(t, sql::userOf(holder.pc));
        if (rows.rowCount() > 0)
            holder.user = rows.value(0, 0).toString();
        t.commit();
        return holder;
    } catch (const fb::Error &) {
        return std::nullopt;
    }
}

} // namespace velmora::lockHolder
