#pragma once

#include "calendar/Ics.h"

namespace velmora::calendar {

// What the database keeps of a deadline for the calendars that import it.
struct DeadlineRow {
    QString uid;          // its own, made once with the row
    QDate date;
    QString time;         // hh.mm, as stored
    QString text;
    qint64 revision = 0;  // raised by the database at every real change
    QDateTime modified;   // when it last changed, or was deleted
    bool deleted = false;
};

// The event of a deadline: its text at its date and time, an alarm at that
// moment, the text again as its description; cancelled once deleted.
Event deadlineEvent(const DeadlineRow &row);

// A holiday of the given year as a whole day; none (an invalid date) for a
// day that the year's month does not have.
Event holidayEvent(const QString &database, qint64 id, int year, int month, int day, const QString &name);

} // namespace velmora::calendar
