#pragma once

#include "calendar/Ics.h"

namespace velmora::calendar {

// The event of a deadline: its text at its date and time (hh.mm as stored),
// an alarm at that moment. Its UID names the database and the row, so an
// importer that meets it again updates the event instead of adding one.
Event deadlineEvent(const QString &database, qint64 id, const QDate &date, const QString &time, const QString &text);

// A holiday of the given year as a whole day; none (an invalid date) for a
// day that the year's month does not have.
Event holidayEvent(const QString &database, qint64 id, int year, int month, int day, const QString &name);

} // namespace velmora::calendar
