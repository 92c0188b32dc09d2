#include "calendar/Ics.h"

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

void addEvent(QByteArray &out, const Event &event, const QByteArray &stamp)
{
    out += "BEGIN:VEVENT\r\n";
    addLine(out, "UID:" + escapedText(event.uid).toUtf8());
    out += "DTSTAMP:" + stamp + "\r\n";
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
    if (event.alarm) {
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
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray icsText(const QList<Event> &events, const QDateTime &stamp, Method method)
{
    QByteArray out;
    out.reserve(1024 + events.size() * 400);
    out += "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Velmora//Scadenze 2.3//IT\r\nCALSCALE:GREGORIAN\r\n";
    if (method == Method::Publish)
        out += "METHOD:PUBLISH\r\n";
    out += romeZone;
    const QByteArray when = stamp.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    for (const Event &event : events)
        addEvent(out, event, when);
    out += "END:VCALENDAR\r\n";
    return out;
}

} // namespace velmora::calendar
