#pragma once

#include <QStringList>

namespace velmora {

class Tdm;

// What calendars and the lists of other workstations need to follow each
// deadline, kept by the database itself whichever copy of the program
// makes the change:
//
// scadenze.uid: the deadline's own name in calendars, made once when the
// row is made and never changed. Rows older than the column keep it null
// and the name they always had (see calendarRows).
//
// scadenze.revisione and modificata: raised at every real change of the
// text, date, time, address or workstation, from the change counter's
// sequence, with the moment of the change. A calendar keeps the version
// with the higher revision; a list takes the rows whose revision is past
// what it holds.
//
// scadenze_eliminate: every deadline deleted, with its uid, date, time,
// text and workstation and a revision past its last one, kept keptDays.
//
// Numbers from the counter's own sequence: the counter then moves once per
// change, its trigger counting only what the revisions leave out (a seen
// mark).
namespace revisions {

constexpr int keptDays = 400;

// The statements that make them in a new database (which has the change
// counter), in order, each in a transaction of its own.
QStringList creation();

// Upgrade step for a database that has the change counter: makes them,
// all in one transaction, and appends what it ran; a table in use that
// refuses them leaves them for the next connection. At every connection,
// forgets the deletions older than keptDays.
void add(Tdm &dm, QStringList &ran);

} // namespace revisions
} // namespace velmora
