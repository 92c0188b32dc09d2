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
    QTime time{};
    bool alarm = false;      // wanted; written only while its moment is still to come
    QString description{};   // none when empty
    // Raised at every change that calendars must take over: an importer
    // keeps the version with the higher one.
    qint64 sequence = 0;
    // When it last changed (this workstation's clock); unknown when invalid,
    // and then the file's own moment stands for it.
    QDateTime modified{};
    bool cancelled = false;  // deleted: calendars that hold it drop it
};

// The file's method: a file to import, or the part of a mail that offers
// its events to the recipient's calendar.
enum class Method { None, Publish };

// Who publishes the events of a mail: the sender's name and address.
struct Organizer {
    QString name;
    QString address;
};

// The whole calendar as RFC 5545 text, UTF-8, lines ending in CRLF and
// folded at 75 octets: the Europe/Rome time zone, then one VEVENT per
// event. `stamp` is the moment the file is written: events that do not
// say when they changed carry it, and no alarm is written for a moment
// already past. A mail's part names its organizer.
QByteArray icsText(const QList<Event> &events, const QDateTime &stamp, Method method = Method::None,
                   const Organizer &organizer = {});

// A text value with its backslashes, semicolons, commas and line breaks
// escaped, and the other control characters (which RFC 5545 forbids and
// some importers refuse the whole file for) turned into blanks.
QString escapedText(const QString &text);

} // namespace velmora::calendar
