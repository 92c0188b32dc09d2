#include "calendar/DeadlineEvents.h"

namespace velmora::calendar {

Event deadlineEvent(const QString &database, qint64 id, const QDate &date, const QString &time, const QString &text)
{
    // A time that is not hh.mm could never be announced: the whole day stands for it.
    const QTime at = QTime::fromString(time, QStringLiteral("hh.mm"));
    return {QStringLiteral("scadenza-%1-%2@velmora").arg(id).arg(database), text, date, at, at.isValid()};
}

Event holidayEvent(const QString &database, qint64 id, int year, int month, int day, const QString &name)
{
    return {QStringLiteral("festa-%1-%2-%3@velmora").arg(id).arg(year).arg(database), name, QDate(year, month, day), QTime(),
            false};
}

} // namespace velmora::calendar
