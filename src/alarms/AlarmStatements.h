#pragma once

#include "alarms/AlarmDeadline.h"
#include "alarms/Snooze.h"

#include <QString>
#include <QStringList>

namespace velmora {

class Tdm;

// The statements of the alarm window's storing actions. Each changes only
// what the action is about, and reaches the row only while it still is what
// the window shows (its date, time and text): the window holds no lock, and
// another workstation may have changed the row meanwhile.
namespace alarm {

// Marked seen (letto, as older copies read it), then, for a deadline of
// everyone, this workstation's own mark: run by Tdm::runIfFound.
QStringList markSeen(const Tdm &dm, const AlarmDeadline &held);
// The new moment, unseen again.
QString snooze(const AlarmDeadline &held, const Moment &moment);
QString remove(const AlarmDeadline &held);
// The row as it is now: data, ora, scadenza.
QString current(const AlarmDeadline &held);

// The general list as mark seen leaves it: the address before the text.
QString generalListMailFirst(const Tdm &dm);

} // namespace alarm
} // namespace velmora
