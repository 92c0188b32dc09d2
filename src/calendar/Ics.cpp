#include "calendar/Ics.h"

#include <QTimeZone>

namespace velmora::calendar {

namespace {

constexpr int lineOctets = 75;

// Italy's time zone as every importer reads it: summer time from the last
// Sunday of March to the last Sunday of October.
const char *const romeZone = "BEGIN:VTIMEZONE\r\n"
                             "TZID:Europe/Rome\r\n"
                             "BEGIN:DAYLIGHT\r\n"
                             "TZOFFSETFROM:+0100\r\n"
                             "TZOFFSETTO:+0200\r\n"
                             "TZNAME:CEST\r\n"
                             "DTSTART:19700329T020000\r\n"
                             "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
                             "END:DAYLIGHT\r\n"
                             "BEGIN:STANDARD\r\n"
                             "TZOFFSETFROM:+0200\r\n"
                             "TZOFFSETTO:+0100\r\n"
                             "TZNAME:CET\r\n"
                             "DTSTART:19701025T030000\r\n"
                             "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
                             "END:STANDARD\r\n"
                             "END:VTIMEZONE\r\n";

// Appends one content line, folded: no line longer than 75 octets, a
// continuation starting with one blank, never inside a UTF-8 character.
void addLine(QByteArray &out, const QByteArray &line)
{
    qsizetype start = 0;
    int room = lineOctets;
    while (line.size() - start > room) {
        qsizetype cut = start + room;
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;   // back to the first octet of a character
        out += line.mid(start, cut - start);
        out += "\r\n ";
        start = cut;
        room = lineOctets - 1;
    }
    out += line.mid(start);
    out += "\r\n";
}

QByteArray dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

QByteArray utcText(const QDateTime &moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// A parameter value between double quotes, which it cannot hold, nor
// control characters.
QByteArray quotedParameter(const QString &value)
{
    QString safe = value;
    for (QChar &c : safe) {
        if (c == u'"')
            c = u'\'';
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    }
    return '"' + safe.toUtf8() + '"';
}

// An address as a URI holds no blank nor control character.
QByteArray addressText(const QString &address)
{
    QString out;
    for (const QChar c : address)
        if (c.unicode() > 0x20 && c.unicode() != 0x7F)
            out += c;
    return out.toUtf8();
}

// The moment an alarm would ring, in Italy.
QDateTime startOf(const Event &event)
{
    static const QTimeZone rome("Europe/Rome");
    return QDateTime(event.date, event.time, rome);
}

void addEvent(QByteArray &out, const Event &event, const QDateTime &stamp, const Organizer &organizer)
{
    out += "BEGIN:VEVENT\r\n";
    addLine(out, "UID:" + escapedText(event.uid).toUtf8());
    // A file with a method gets the moment the event last changed: importers
    // that compare it see an unchanged event as unchanged.
    out += "DTSTAMP:" + utcText(event.modified.isValid() ? event.modified : stamp) + "\r\n";
    if (event.modified.isValid())
        out += "LAST-MODIFIED:" + utcText(event.modified) + "\r\n";
    out += "SEQUENCE:" + QByteArray::number(event.sequence) + "\r\n";
    if (!organizer.address.isEmpty())
        addLine(out, "ORGANIZER;CN=" + quotedParameter(organizer.name) + ":mailto:" + addressText(organizer.address));
    if (event.time.isValid()) {
        out += "DTSTART;TZID=Europe/Rome:" + dateText(event.date) + 'T'
               + event.time.toString(QStringLiteral("HHmmss")).toLatin1() + "\r\n";
    } else {
        out += "DTSTART;VALUE=DATE:" + dateText(event.date) + "\r\n";
        out += "DTEND;VALUE=DATE:" + dateText(event.date.addDays(1)) + "\r\n";
        out += "TRANSP:TRANSPARENT\r\n";
    }
    const QByteArray summary = escapedText(event.summary).toUtf8();
    addLine(out, "SUMMARY:" + summary);
    if (!event.description.isEmpty())
        addLine(out, "DESCRIPTION:" + escapedText(event.description).toUtf8());
    if (event.cancelled)
        out += "STATUS:CANCELLED\r\n";
    // An alarm already due when the file or the mail is opened would ring at once.
    if (event.alarm && !event.cancelled && event.time.isValid() && startOf(event) > stamp) {
        out += "BEGIN:VALARM\r\nACTION:DISPLAY\r\n";
        addLine(out, "DESCRIPTION:" + summary);
        out += "TRIGGER;RELATED=START:PT0S\r\nEND:VALARM\r\n";
    }
    out += "END:VEVENT\r\n";
}

} // namespace

QString escapedText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' || c == u';' || c == u',') {
            out += u'\\';
            out += c;
        } else if (c == u'\r' || c == u'\n') {
            out += QStringLiteral("\\n");
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F) {
            out += u' ';   // a vertical tab pasted from a word processor, and the like
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray icsText(const QList<Event> &events, const QDateTime &stamp, Method method, const Organizer &organizer)
{
    QByteArray out;
    out.reserve(1024 + events.size() * 400);
    out += "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Velmora//Scadenze 2.3//IT\r\nCALSCALE:GREGORIAN\r\n";
    if (method == Method::Publish)
        out += "METHOD:PUBLISH\r\n";
    out += romeZone;
    for (const Event &event : events)
        addEvent(out, event, stamp, organizer);
    out += "END:VCALENDAR\r\n";
    return out;
}

} // namespace velmora::calendar
