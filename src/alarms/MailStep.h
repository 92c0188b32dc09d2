#pragma once

#include <QString>

namespace velmora {

class PopupNotice;
class Tdm;
struct AlarmDeadline;

// Mails one deadline through the settings row: its text in the body, and
// the deadline as an event a mail program adds to a calendar with one
// click (the event the calendar export writes). On success shows the notice
// with its text. Returns the error line "ERRORE INVIO MAIL: " + error text
// on any failure, empty on success.
QString mailDeadline(Tdm &dm, const QString &recipients, const AlarmDeadline &deadline, PopupNotice &notice,
                     int timeoutMs = 30000);

} // namespace velmora
