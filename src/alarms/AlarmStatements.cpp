/*
 * Builds the SQL text of the alarm window's storing actions. Every update and delete ends with the
 * clause from asShown, so it reaches the row only while its id, date, time and text still equal
 * the held copy.
 */
#include "alarms/AlarmStatements.h"

#include "db/Fdm.h"
#include "db/Sql.h"
#include "db/Statements.h"

namespace velmora::alarm {

namespace {

// The row, while it still is what the window shows.
QString asShown(const AlarmDeadline &d)
{
    // The text is compared through coalesce, so a row whose scadenza is null matches a held copy
    // with empty text. Time and text are quoted through testo_sql, and the date goes through
    // data_sql.
    return QStringLiteral(" WHERE id=") + d.id + QStringLiteral(" AND data=") + data_sql(d.date)
           + QStringLiteral(" AND ora='") + testo_sql(d.time) + QStringLiteral("' AND coalesce(scadenza, '')='")
           + testo_sql(d.text) + QLatin1Char('\'');
}

} // namespace

QStringList markSeen(const Tdm &dm, const AlarmDeadline &held)
{
    // Two statements: first the row's own seen mark, then the one from sql::markSeenHere, chosen
    // by id alone.
    return {QStringLiteral("UPDATE scadenze SET letto='S'") + asShown(held),
            sql::markSeenHere(dm, QStringLiteral("id=") + held.id)};
}

QString snooze(const AlarmDeadline &held, const Moment &moment)
{
    // The clause still names the held date and time, not the new moment, so the row is found as it
    // was shown. Setting letto to null makes it unseen again.
    return QStringLiteral("UPDATE scadenze SET data=") + data_sql(moment.date) + QStringLiteral(", letto=null, ora='")
           + testo_sql(moment.time) + QLatin1Char('\'') + asShown(held);
}

QString remove(const AlarmDeadline &held)
{
    return QStringLiteral("DELETE FROM scadenze") + asShown(held);
}

QString current(const AlarmDeadline &held)
{
    return QStringLiteral("select data, ora, scadenza from scadenze where id=") + held.id;
}

QString generalListMailFirst(const Tdm &dm)
{
    return QStringLiteral("select data, ora, mail, scadenza, ") + sql::seenMark(dm)
           + QStringLiteral(" AS letto, pc, id from scadenze WHERE ") + dm.pcFilter() + QStringLiteral(" ORDER BY data,ora");
}

} // namespace velmora::alarm
