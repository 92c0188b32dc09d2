// The calendar text as a real parser reads it back (python3-icalendar):
// texts with accents, commas and line breaks, times in Italy across the two
// changes of summer time, the alarms, whole days and the UIDs, the
// revision and its moment, cancelled events, the organizer of a mail, and
// control characters.
#include "CalendarReader.h"
#include "calendar/DeadlineEvents.h"
#include "calendar/Ics.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using namespace velmora::calendar;

namespace {

const QString database = QStringLiteral("4f0c2b1e-8a7d-4e55-9c1a-2b3c4d5e6f70");
const QDateTime stamp(QDate(2026, 12, 10), QTime(10, 30), QTimeZone("Europe/Rome"));

DeadlineRow row(const QString &uid, const QDate &date, const QString &time, const QString &text)
{
    return {uid, date, time, text, 0, QDateTime(), false};
}

QJsonObject firstEvent(const QJsonObject &calendar)
{
    return calendar.value("events").toArray().at(0).toObject();
}

QJsonObject readBack(const QByteArray &ics)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("scadenze.ics"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(ics);
    out.close();
    return test::readCalendar(file);
}

} // namespace

class TestIcs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deadline_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("start");   // as the parser gives it, with Italy's offset
        QTest::newRow("winter, the day before summer time") << QStringLiteral("Consegna registri") << QDate(2027, 3, 27)
                                                            << "10.00" << "2027-03-27T10:00:00+01:00";
        QTest::newRow("summer time's first day") << QStringLiteral("Collegio docenti") << QDate(2027, 3, 28) << "10.00"
                                                 << "2027-03-28T10:00:00+02:00";
        QTest::newRow("summer time's last full day") << QStringLiteral("Scrutini") << QDate(2027, 10, 30) << "08.30"
                                                     << "2027-10-30T08:30:00+02:00";
        QTest::newRow("winter time's first day") << QStringLiteral("Consiglio d'istituto") << QDate(2027, 10, 31) << "17.45"
                                                 << "2027-10-31T17:45:00+01:00";
        // Not two backslashes in a row, nor one before an n: the parser of
        // Debian 12 (icalendar 4.0.3) undoes the escapes twice.
        QTest::newRow("accents, commas, semicolons, a backslash")
            << QStringLiteral("Verifica è già fatta; pagelle, diplomi in C:\\Documenti\\Circolari à é ì ò ù")
            << QDate(2027, 1, 15) << "09.05" << "2027-01-15T09:05:00+01:00";
        QTest::newRow("line breaks") << QStringLiteral("Prima riga\nseconda riga\r\nterza, ultima") << QDate(2027, 6, 1)
                                     << "12.00" << "2027-06-01T12:00:00+02:00";
        QString longText;
        while (longText.size() < 250)
            longText += QStringLiteral("Àèìòù perché, così; ");
        QTest::newRow("250 characters, folded inside no character") << longText.left(250) << QDate(2027, 2, 1) << "23.59"
                                                                   << "2027-02-01T23:59:00+01:00";
    }
    // One deadline: its text as typed, at its time in Europe/Rome, an alarm
    // at that moment, named by the database and its row.
    void deadline()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QFETCH(QString, time);
        QFETCH(QString, start);
        const QString uid = QStringLiteral("scadenza-42-") + database + QStringLiteral("@velmora");
        const QByteArray ics = icsText({deadlineEvent(row(uid, date, time, text))}, stamp);
        const QJsonObject read = readBack(ics);
        QCOMPARE(read.value("timezones").toArray(), QJsonArray{"Europe/Rome"});
        QCOMPARE(read.value("method").toString(), QString());
        const QJsonArray events = read.value("events").toArray();
        QCOMPARE(events.size(), 1);
        const QJsonObject event = events[0].toObject();
        QCOMPARE(event.value("summary").toString(), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QCOMPARE(event.value("start").toString(), start);
        QCOMPARE(event.value("tzid").toString(), QStringLiteral("Europe/Rome"));
        QVERIFY(!event.value("all_day").toBool());
        QCOMPARE(event.value("alarms").toArray(), (QJsonArray{QJsonObject{{"seconds", 0}, {"action", "DISPLAY"}}}));
        QCOMPARE(event.value("uid").toString(), uid);
        QCOMPARE(event.value("description").toString(), event.value("summary").toString());
        // RFC 5545: lines of at most 75 octets, each ending in CRLF.
        const QList<QByteArray> lines = ics.split('\n');
        QCOMPARE(lines.last(), QByteArray());
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            QVERIFY2(lines[i].endsWith('\r'), lines[i].constData());
            QVERIFY2(lines[i].size() - 1 <= 75, lines[i].constData());
        }
    }

    // A holiday is a whole day, without alarm; a day its month lacks is no date.
    void holiday()
    {
        const QJsonObject read = readBack(icsText({holidayEvent(database, 7, 2027, 12, 25, QStringLiteral("Natale"))}, stamp));
        const QJsonObject event = read.value("events").toArray().at(0).toObject();
        QCOMPARE(event.value("summary").toString(), QStringLiteral("Natale"));
        QVERIFY(event.value("all_day").toBool());
        QCOMPARE(event.value("start").toString(), QStringLiteral("2027-12-25"));
        QCOMPARE(event.value("end").toString(), QStringLiteral("2027-12-26"));
        QVERIFY(event.value("alarms").toArray().isEmpty());
        QCOMPARE(event.value("uid").toString(), QStringLiteral("festa-7-2027-") + database + QStringLiteral("@velmora"));
        QVERIFY(!holidayEvent(database, 8, 2027, 2, 31, QStringLiteral("Sbagliata")).date.isValid());
    }

    // A deadline keeps the UID it is given; a holiday's names its row, its
    // year and the database: two years, two rows or two databases never
    // share one.
    void uids()
    {
        const QDate day(2027, 5, 5);
        QCOMPARE(deadlineEvent(row(QStringLiteral("scadenza-abc@velmora"), day, QStringLiteral("10.00"), QStringLiteral("Uno"))).uid,
                 QStringLiteral("scadenza-abc@velmora"));
        const Event first = holidayEvent(database, 1, 2027, 5, 5, QStringLiteral("Uno"));
        QVERIFY(holidayEvent(database, 1, 2028, 5, 5, QStringLiteral("Uno")).uid != first.uid);
        QVERIFY(holidayEvent(database, 2, 2027, 5, 5, QStringLiteral("Uno")).uid != first.uid);
        QVERIFY(holidayEvent(QStringLiteral("altra"), 1, 2027, 5, 5, QStringLiteral("Uno")).uid != first.uid);
    }

    void revision_data()
    {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QDateTime>("modified");
        QTest::newRow("never changed since the upgrade") << qint64(0) << QDateTime();
        QTest::newRow("changed") << qint64(1234) << QDateTime(QDate(2026, 11, 2), QTime(9, 15, 30));
    }
    // The revision as SEQUENCE; the moment of the change as LAST-MODIFIED
    // and DTSTAMP, which otherwise is the file's own moment.
    void revision()
    {
        QFETCH(qint64, revision);
        QFETCH(QDateTime, modified);
        DeadlineRow deadline = row(QStringLiteral("u@velmora"), QDate(2027, 4, 1), QStringLiteral("08.00"), QStringLiteral("Uscita"));
        deadline.revision = revision;
        deadline.modified = modified;
        const QJsonObject event = firstEvent(readBack(icsText({deadlineEvent(deadline)}, stamp, Method::Publish)));
        QCOMPARE(event.value("sequence").toInteger(), revision);
        const QString utc = QStringLiteral("yyyy-MM-ddTHH:mm:ss+00:00");
        if (modified.isValid()) {
            QCOMPARE(event.value("last_modified").toString(), modified.toUTC().toString(utc));
            QCOMPARE(event.value("dtstamp").toString(), modified.toUTC().toString(utc));
        } else {
            QVERIFY(event.value("last_modified").isNull());
            QCOMPARE(event.value("dtstamp").toString(), stamp.toUTC().toString(utc));
        }
        QVERIFY(event.value("status").isNull());
    }

    // A deadline deleted: cancelled, with the revision of its deletion and
    // no alarm.
    void cancelled()
    {
        DeadlineRow deadline = row(QStringLiteral("u@velmora"), QDate(2027, 4, 1), QStringLiteral("08.00"), QStringLiteral("Uscita"));
        deadline.revision = 99;
        deadline.modified = QDateTime(QDate(2026, 12, 1), QTime(8, 0));
        deadline.deleted = true;
        const QJsonObject event = firstEvent(readBack(icsText({deadlineEvent(deadline)}, stamp, Method::Publish)));
        QCOMPARE(event.value("status").toString(), QStringLiteral("CANCELLED"));
        QCOMPARE(event.value("sequence").toInteger(), qint64(99));
        QCOMPARE(event.value("uid").toString(), QStringLiteral("u@velmora"));
        QVERIFY(event.value("alarms").toArray().isEmpty());
    }

    void alarmOnlyAhead_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("alarms");
        QTest::newRow("a minute before the file") << QTime(10, 29) << 0;
        QTest::newRow("the file's minute: due already") << QTime(10, 30) << 0;
        QTest::newRow("a minute after") << QTime(10, 31) << 1;
    }
    // No alarm for a moment already past when the file is written: it would
    // ring as soon as the calendar takes the event.
    void alarmOnlyAhead()
    {
        QFETCH(QTime, time);
        QFETCH(int, alarms);
        const QJsonObject event = firstEvent(readBack(icsText(
            {deadlineEvent(row(QStringLiteral("u@velmora"), stamp.date(), time.toString(QStringLiteral("hh.mm")),
                               QStringLiteral("Oggi")))},
            stamp)));
        QCOMPARE(event.value("alarms").toArray().size(), alarms);
    }

    // A mail names its organizer: the sender's name, quoted however it is
    // written, and address.
    void organizer()
    {
        const QString name = QStringLiteral("Segreteria \"Dante\": sede; centrale, àè");
        const QJsonObject read = readBack(icsText(
            {deadlineEvent(row(QStringLiteral("u@velmora"), QDate(2027, 4, 1), QStringLiteral("08.00"), QStringLiteral("Uscita")))},
            stamp, Method::Publish, {name, QStringLiteral("segreteria@scuola.example.it")}));
        const QJsonObject event = firstEvent(read);
        QCOMPARE(event.value("organizer").toString(), QStringLiteral("mailto:segreteria@scuola.example.it"));
        QCOMPARE(event.value("organizer_cn").toString(), QStringLiteral("Segreteria 'Dante': sede; centrale, àè"));
        QVERIFY(firstEvent(readBack(icsText({deadlineEvent(row(QStringLiteral("u@velmora"), QDate(2027, 4, 1),
                                                               QStringLiteral("08.00"), QStringLiteral("Uscita")))},
                                            stamp)))
                    .value("organizer")
                    .isNull());
    }

    // Control characters pasted from a word processor (a vertical tab for a
    // line break) become blanks: RFC 5545 forbids them in text, and some
    // importers refuse the whole file. A tab may stay.
    void controlCharacters()
    {
        const QString text = QStringLiteral("Prima\vseconda\fterza\x01quarta\x1bquinta\x7fsesta\tsettima");
        const QByteArray ics = icsText(
            {deadlineEvent(row(QStringLiteral("u@velmora"), QDate(2027, 4, 1), QStringLiteral("08.00"), text))}, stamp,
            Method::Publish, {QStringLiteral("Segreteria\vcentrale"), QStringLiteral("a@b.it")});
        for (const char c : ics)
            QVERIFY2(static_cast<unsigned char>(c) >= 0x20 ? c != 0x7f : c == '\r' || c == '\n' || c == '\t',
                     qPrintable(QString::number(int(c))));
        const QJsonObject event = firstEvent(readBack(ics));
        QCOMPARE(event.value("summary").toString(), QStringLiteral("Prima seconda terza quarta quinta sesta\tsettima"));
        QCOMPARE(event.value("description").toString(), event.value("summary").toString());
        QCOMPARE(event.value("organizer_cn").toString(), QStringLiteral("Segreteria centrale"));
    }

    // A mail's part says what it offers: PUBLISH.
    void publish()
    {
        const QJsonObject read = readBack(icsText({deadlineEvent(row(QStringLiteral("u@velmora"), QDate(2027, 4, 1),
                                                                     QStringLiteral("08.00"), QStringLiteral("Uscita")))},
                                                  stamp, Method::Publish));
        QCOMPARE(read.value("method").toString(), QStringLiteral("PUBLISH"));
        QCOMPARE(read.value("events").toArray().size(), 1);
    }
};

QTEST_MAIN(TestIcs)
#include "test_ics.moc"
