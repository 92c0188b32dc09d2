#pragma once

#include <QStringList>

namespace velmora {

class Tdm;

// Brings a database of an earlier version up to date, each step detected on
// the live database. Both return the statements they ran, in order.

// The e-mail settings table, the mail column of the deadlines and the
// settings' subject and message frame. Failures go to the caller.
// Also the key of the messages, and the tables of each workstation's seen
// marks and of the mail queue, the change counter of the deadlines and the
// index of the messages by workstation.
QStringList upgradeOnConnect(Tdm &dm);

// The time of the annual deadlines and the 250-character texts.
QStringList upgradeAfterConnect(Tdm &dm);

// Whether the table has the column yet: for the steps that add one.
bool hasColumn(Tdm &dm, const QString &table, const QString &column);

} // namespace velmora
