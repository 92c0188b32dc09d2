#pragma once

#include <QStringList>

namespace velmora {

class Tdm;

// What lets a workstation tell, with one single-row query, whether any
// deadline changed since it last looked, and find its messages by index.
//
// The counter is a sequence, bumped by a trigger on every insert, delete and
// real change of scadenze, whichever copy of the program makes it. A
// sequence rather than a row of a table: a row would be locked by every
// change until its commit, and with transactions that never wait two
// workstations saving at once would see the second refused; the lock idiom
// (an UPDATE that changes nothing, held while a row is edited) would even
// block every other change for as long as the row is held. The trigger
// leaves such an UPDATE uncounted.
//
// The index on messaggi(pc) serves each workstation's poll of its messages;
// one on scadenze(data, ora), the minute's query where the unique key on
// date, time and workstation is missing.
namespace changeCounter {

// The statements that make the counter and the messages' index in a new
// database (which has the unique key), in order, each in a transaction of
// its own.
QStringList creation();

// Upgrade step for a database of any age: makes whichever is missing, and
// appends what it ran. What a table in use refuses is left for the next
// connection.
void add(Tdm &dm, QStringList &ran);

// The counter's value: one row, one column.
QString reading();

} // namespace changeCounter
} // namespace velmora
