#pragma once

#include <QStringList>

namespace velmora {

class Tdm;

// The tables that keep an alarm or a mail from being lost, added beside the
// older ones (which keep their meaning for older copies of the program):
//
// scadenze_viste: each workstation's own seen mark for the deadlines of
// everyone (pc 'tutti'), one row per deadline and workstation key. A mark
// whose pc is 'tutti' stands for every workstation: an older copy had marked
// the deadline seen for all before the table existed. Triggers on scadenze
// drop the marks of a deadline that is deleted, or changed back to unseen,
// whichever copy of the program does it.
//
// invii_mail: the mail of each deadline for the moment it fell due, from
// its first attempt on: its address, text, the workstation that queued it,
// its state ("in attesa", "in invio", "inviata", "forse inviata", "non
// inviata"), when it was queued and last tried (as the clock showed, and in
// UTC), the server's last answer, its Message-ID and the workstation that is
// sending it.
//
// avvisi: each time a workstation showed a deadline (in its minute, among
// the minutes skipped, in the list at start), with the workstation's key and
// user, when and how, and the user's answer with its moment.
namespace alarmTables {

// The statements that make both in a new database, in order, each in a
// transaction of its own.
QStringList creation();

// Upgrade steps for an older database; each appends what it ran.
void addSeenMarks(Tdm &dm, QStringList &ran);
void addMailQueue(Tdm &dm, QStringList &ran);
void addAlarmLog(Tdm &dm, QStringList &ran);

} // namespace alarmTables
} // namespace velmora
