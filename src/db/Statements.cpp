#include "db/Statements.h"

#include "db/Fdm.h"
#include "db/Sql.h"

namespace velmora::sql {

namespace {

const QString byMoment = QStringLiteral(" ORDER BY data,ora");

// Before today, or today at a time not later than the current minute.
QString pastCondition(const QDateTime &now)
{
    const QString today = data_sql(dateText(now.date()));
    return QStringLiteral("((data<") + today + QStringLiteral(") or (data=") + today
           + QStringLiteral(" AND ora<='") + timeText(now.time()) + QStringLiteral("'))");
}

// Not seen, as this workstation reads the mark.
QString unseen(const Tdm &dm)
{
    return seenMark(dm) + QStringLiteral(" IS DISTINCT FROM 'S'");
}

// The row's own date and time against a minute of the wall clock.
QString dateIs(const QString &op, const QDateTime &minute)
{
    return QStringLiteral("data") + op + data_sql(dateText(minute.date()));
}

QString timeIs(const QString &op, const QDateTime &minute)
{
    return QStringLiteral("ora") + op + QLatin1Char('\'') + timeText(minute.time()) + QLatin1Char('\'');
}

QString unseenDue(const Tdm &dm, const QString &moment)
{
    return deadlineColumns(dm) + moment + QStringLiteral(" AND ") + dm.pcFilter() + QStringLiteral(" AND ") + unseen(dm)
           + QStringLiteral(" ORDER BY data,ora,id");
}

} // namespace

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString timeText(const QTime &time)
{
    return time.toString(QStringLiteral("hh.mm"));
}

QString deadlineLock()
{
    return QStringLiteral("UPDATE scadenze SET id=id WHERE ID=");
}

// The marks of one deadline (a handful, one per workstation) are found by
// the first column of their key alone: matching pc through the index too
// would cost two lookups per row of a list, a third of its reading.
QString seenMark(const Tdm &dm)
{
    return QStringLiteral("IIF(pc='tutti', IIF(EXISTS(select 1 from scadenze_viste v where v.id_scadenza=scadenze.id "
                          "and v.pc || '' in ('")
           + testo_sql(dm.pc) + QStringLiteral("', 'tutti')), 'S', NULL), letto)");
}

QString deadlineColumns(const Tdm &dm)
{
    return QStringLiteral("select data, ora, scadenza, mail, ") + seenMark(dm)
           + QStringLiteral(" AS letto, pc, id from scadenze WHERE ");
}

QString generalList(const Tdm &dm)
{
    return deadlineColumns(dm) + dm.pcFilter() + byMoment;
}

QString dayList(const Tdm &dm, const QDate &day)
{
    return deadlineColumns(dm) + dm.pcFilter() + QStringLiteral(" AND data=") + data_sql(dateText(day)) + byMoment;
}

QString todayList(const Tdm &dm, const QDate &today)
{
    return deadlineColumns(dm) + QStringLiteral("data=") + data_sql(dateText(today)) + QStringLiteral(" AND ")
           + dm.pcFilter() + byMoment;
}

QString holidays()
{
    return QStringLiteral("select giorno, mese, festa, id from festivita ORDER BY mese,giorno");
}

QString settings()
{
    return QStringLiteral("select * from parametri");
}

QString users()
{
    return QStringLiteral("select utente, pc, id from client ORDER BY utente");
}

QString userOf(const QString &pc)
{
    return QStringLiteral("select first 1 utente from client where lower(pc) = lower('") + testo_sql(pc)
           + QStringLiteral("') order by utente");
}

QString annualDeadlines()
{
    return QStringLiteral("select giorno, mese, ora, scadenza, id from annuali ORDER BY mese,giorno");
}

QString institution()
{
    return QStringLiteral("select * from ente");
}

QString messagesHere(const Tdm &dm)
{
    return QStringLiteral("select * from messaggi WHERE pc='") + testo_sql(dm.pc) + QLatin1Char('\'');
}

QString pastUnseen(const Tdm &dm, const QDateTime &now)
{
    return deadlineColumns(dm) + unseen(dm) + QStringLiteral(" AND ") + dm.pcFilter()
           + QStringLiteral(" AND ") + pastCondition(now) + byMoment;
}

QStringList markPastSeen(const Tdm &dm, const QDateTime &now)
{
    return {QStringLiteral("UPDATE scadenze SET letto='S' WHERE id IN (select id from scadenze WHERE ")
                + dm.pcFilter() + QStringLiteral(" AND ") + pastCondition(now) + byMoment + QLatin1Char(')'),
            markSeenHere(dm, pastCondition(now))};
}

QString markSeenHere(const Tdm &dm, const QString &condition)
{
    const QString key = testo_sql(dm.pc);
    return QStringLiteral("INSERT INTO scadenze_viste (id_scadenza, pc) SELECT id, '") + key
           + QStringLiteral("' FROM scadenze WHERE pc='tutti' AND ") + condition
           + QStringLiteral(" AND NOT EXISTS (select 1 from scadenze_viste v where v.id_scadenza=scadenze.id "
                            "and v.pc='")
           + key + QStringLiteral("')");
}

QString unseenDueAt(const Tdm &dm, const QDateTime &minute)
{
    // The row's own time equals the minute's: a time not written hh.mm never matches.
    return unseenDue(dm, dateIs(QStringLiteral("="), minute) + QStringLiteral(" AND ") + timeIs(QStringLiteral("="), minute));
}

QString unseenDueBetween(const Tdm &dm, const QDateTime &after, const QDateTime &upTo)
{
    // By date first, which the index on the date and time serves, then the
    // two ends by time.
    return unseenDue(dm, dateIs(QStringLiteral(">="), after) + QStringLiteral(" AND ") + dateIs(QStringLiteral("<="), upTo)
                             + QStringLiteral(" AND NOT (") + dateIs(QStringLiteral("="), after) + QStringLiteral(" AND ")
                             + timeIs(QStringLiteral("<="), after) + QStringLiteral(") AND NOT (")
                             + dateIs(QStringLiteral("="), upTo) + QStringLiteral(" AND ") + timeIs(QStringLiteral(">"), upTo)
                             + QLatin1Char(')'));
}

} // namespace velmora::sql
