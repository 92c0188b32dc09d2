#pragma once

#include "calendar/Ics.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

class Tdm;

// The deadlines as the calendars that imported them must have them: those
// still there with their revision, and those deleted within the days they
// are kept, cancelled with the revision of their deletion. The calendar
// export and the mail's calendar part read them here, so both give the
// same UID and SEQUENCE.
namespace calendarRows {

// The deadlines meeting the condition (on the columns data, ora, scadenza
// and pc, which both tables have), by date and time.
QList<calendar::Event> deadlines(Tdm &dm, const QString &condition);

// The deadline of that key as it stands now, or as it was deleted; none
// when the database knows nothing of it.
std::optional<calendar::Event> deadline(Tdm &dm, qint64 id);

} // namespace calendarRows
} // namespace velmora
