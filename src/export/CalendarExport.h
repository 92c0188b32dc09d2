#pragma once

#include "calendar/Ics.h"

#include <QDate>
#include <QList>
#include <QString>

namespace velmora {

class Tdm;

// What an export takes: this workstation's deadlines and those for
// everyone, from today on or all of them, and the holidays of the year.
struct ExportChoice {
    bool allDeadlines = false;
    bool holidays = false;
};

struct ExportEvents {
    QList<calendar::Event> events;   // the deadlines by date and time, then the holidays
    int deadlines = 0;
    int holidays = 0;
};

// Reads what the choice takes, in sets of its own (the pages' lists keep
// what they show). Database failures go to the caller.
ExportEvents exportEvents(Tdm &dm, const ExportChoice &choice, const QDate &today);

// Writes the calendar into the file, whole or not at all. Throws Error
// with a text for office staff: which folder, what to check, the system's words.
void writeCalendarFile(const QString &file, const QByteArray &ics);

} // namespace velmora
