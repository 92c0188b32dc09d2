#include "calendar/DeadlineEvents.h"

namespace velmora::calendar {

Event deadlineEvent(const DeadlineRow &row)
{
    // A time that is not hh.mm could never be announced: the whole day stands for it.
    const QTime at = QTime::fromString(row.time, QStringLiteral("hh.mm"));
    return {.uid = row.uid,
            .summary = row.text,
            .date = row.date,
            .time = at,
            .alarm = at.isValid(),
            .description = row.text,
            .sequence = row.revision,
            .modified = row.modified,
            .cancelled = row.deleted};
}

Event holidayEvent(const QString &database, qint64 id, int year, int month, int day, const QString &name)
{
    return {.uid = QStringLiteral("festa-%1-%2-%3@velmora").arg(id).arg(year).arg(database),
            .summary = name,
            .date = QDate(year, month, day)};
}

} // namespace velmora::calendar
