#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

namespace velmora::calendar {

// One event of a calendar file: at a time of day in Italy's time zone, with
// an alarm at that moment, or a whole day when `time` is null.
struct Event {
    QString uid;       // the same for the same thing in every file
    QString summary;
    QDate date;
    QTime time;
    bool alarm = false;
};

// The file's method: a file to import, or the part of a mail that offers
// its events to the recipient's calendar.
enum class Method { None, Publish };

// The whole calendar as RFC 5545 text, UTF-8, lines ending in CRLF and
// folded at 75 octets: the Europe/Rome time zone, then one VEVENT per
// event. `stamp` is the moment the file is written.
QByteArray icsText(const QList<Event> &events, const QDateTime &stamp, Method method = Method::None);

// A text value with its backslashes, semicolons, commas and line breaks escaped.
QString escapedText(const QString &text);

} // namespace velmora::calendar
