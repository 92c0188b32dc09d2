#pragma once

#include "calendar/Ics.h"

#include <QDate>
#include <QList>
#include <QString>

namespace velmora {

class Tdm;

// What an export takes: this workstation's deadlines and those for
// everyone, from today on or all of them, those deleted among them, and
// the holidays of the twelve months from today and of the school year.
struct ExportChoice {
    bool allDeadlines = false;
    bool holidays = false;
};

struct ExportEvents {
    // The deadlines by date and time (those deleted among them, cancelled),
    // then the holidays by date.
    QList<calendar::Event> events;
    int deadlines = 0;
    int deleted = 0;
    int holidays = 0;
};

// Reads what the choice takes, in sets of its own (the pages' lists keep
// what they show). Database failures go to the caller.
//
// The holidays are those of the twelve months from today, each in the
// year of its date, and those of the school year that the institution's
// record names (anno_scol, "2026/2027": September to August), when it does.
ExportEvents exportEvents(Tdm &dm, const ExportChoice &choice, const QDate &today);

// Writes the calendar into the file, whole or not at all. Throws Error
// with a text for office staff: which folder, what to check, the system's words.
void writeCalendarFile(const QString &file, const QByteArray &ics);

} // namespace velmora
