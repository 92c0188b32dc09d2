#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace velmora {

class Tdm;

// The statements that several pages open or run, written once.
namespace sql {

// dd/mm/yyyy and hh.mm: how dates and times are shown, typed and stored.
QString dateText(const QDate &date);
QString timeText(const QTime &time);

// The general list: this workstation's deadlines and those for everyone.
QString generalList(const Tdm &dm);
// The deadlines of one day, for the calendar's day list.
QString dayList(const Tdm &dm, const QDate &day);
// Today's deadlines, as the page shows them when it opens.
QString todayList(const Tdm &dm, const QDate &today);
QString holidays();
QString settings();
QString users();
// The directory's user of a workstation: the first in name order, the key's
// case ignored; no row when it has none.
QString userOf(const QString &pc);
// The annual deadlines, by month and day.
QString annualDeadlines();
// The institution row.
QString institution();
// The messages for this workstation, which the poll reads by the index on pc.
QString messagesHere(const Tdm &dm);

// The lock statement of a deadline held in the editor, to be followed by its id.
QString deadlineLock();

// The seen mark of a row of scadenze as this workstation reads it: its own
// mark for a deadline of everyone, letto for the others; 'S' when seen.
QString seenMark(const Tdm &dm);
// The columns of the deadline lists, the seen mark as letto, and WHERE.
QString deadlineColumns(const Tdm &dm);

// Deadlines not seen whose minute has come: before today, or today up to now.
QString pastUnseen(const Tdm &dm, const QDateTime &now);
// Marks the past deadlines of this workstation and of everyone as seen:
// letto, as older copies read it, then this workstation's own marks.
QStringList markPastSeen(const Tdm &dm, const QDateTime &now);
// This workstation's own mark on the deadlines of everyone that meet the
// condition and have none yet.
QString markSeenHere(const Tdm &dm, const QString &condition);

// This workstation's deadlines not seen here, in date and time order: due
// in the minute, or after the minute `after` and up to the minute `upTo`.
// Minutes of the wall clock: the date and time as shown, whatever the
// offset from UTC.
QString unseenDueAt(const Tdm &dm, const QDateTime &minute);
QString unseenDueBetween(const Tdm &dm, const QDateTime &after, const QDateTime &upTo);

} // namespace sql
} // namespace velmora
