#pragma once

#include <QJsonObject>
#include <QString>

namespace velmora::test {

// What read_calendar.py (python3-icalendar, Python's email package) reads
// in a calendar file or, for a name ending in .eml, in a mail. An empty
// object, with a warning, when the reader fails.
QJsonObject readCalendar(const QString &file);

} // namespace velmora::test
