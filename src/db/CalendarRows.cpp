#include "db/CalendarRows.h"

#include "calendar/DeadlineEvents.h"
#include "db/Fdm.h"
#include "db/Identity.h"
#include "db/Revisions.h"
#include "db/Sql.h"
#include "db/Upgrade.h"

namespace velmora::calendarRows {

namespace {

// The name that calendars have known a deadline by since before each
// deadline had its own: the database's name and the row's key.
QString olderUid(const QString &identity)
{
    return QStringLiteral("'scadenza-' || id || '-") + testo_sql(identity) + QStringLiteral("@velmora'");
}

QString statement(Tdm &dm, const QString &condition)
{
    const QString older = olderUid(databaseIdentity(dm));
    // A database whose upgrade a table in use has put off: as before it,
    // every deadline at its first version, none known as deleted.
    if (!hasColumn(dm, QStringLiteral("scadenze"), QStringLiteral("revisione")))
        return QStringLiteral("select data, ora, scadenza, ") + older
               + QStringLiteral(", 0, CAST(NULL AS TIMESTAMP), 0 from scadenze WHERE ") + condition
               + QStringLiteral(" ORDER BY 1, 2");
    const QString uid = QStringLiteral("coalesce(uid, ") + older + QLatin1Char(')');
    return QStringLiteral("select data, ora, scadenza, ") + uid + QStringLiteral(", revisione, modificata, 0 from scadenze WHERE ")
           + condition + QStringLiteral(" UNION ALL select data, ora, scadenza, ") + uid
           + QStringLiteral(", revisione, eliminata, 1 from scadenze_eliminate WHERE ") + condition
           + QStringLiteral(" AND eliminata >= DATEADD(-%1 DAY TO CURRENT_TIMESTAMP) ORDER BY 1, 2").arg(revisions::keptDays);
}

calendar::Event eventOf(const fb::ResultSet &rows, int r)
{
    return calendar::deadlineEvent({rows.value(r, 3).toString(), rows.value(r, 0).toDate(), rows.value(r, 1).toString(),
                                    rows.value(r, 2).toString(), rows.value(r, 4).toLongLong(),
                                    rows.value(r, 5).toDateTime(), rows.value(r, 6).toLongLong() != 0});
}

} // namespace

QList<calendar::Event> deadlines(Tdm &dm, const QString &condition)
{
    // In a set of its own: the pages' lists keep what they show.
    fb::ResultSet rows;
    dm.open(rows, statement(dm, condition));
    QList<calendar::Event> events;
    events.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r)
        events << eventOf(rows, r);
    return events;
}

std::optional<calendar::Event> deadline(Tdm &dm, qint64 id)
{
    const QList<calendar::Event> found = deadlines(dm, QStringLiteral("id=") + QString::number(id));
    // After a restore a new deadline may have the key of one deleted: the
    // one that is there stands; of those deleted, the latest.
    std::optional<calendar::Event> chosen;
    for (const calendar::Event &event : found)
        if (!chosen || (chosen->cancelled && (!event.cancelled || event.sequence > chosen->sequence)))
            chosen = event;
    return chosen;
}

} // namespace velmora::calendarRows
