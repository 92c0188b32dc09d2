// The calendar text as a real parser reads it back (python3-icalendar):
// texts with accents, commas and line breaks, times in Italy across the two
// changes of summer time, the alarms, whole days and the UIDs.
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
        const QByteArray ics = icsText({deadlineEvent(database, 42, date, time, text)}, stamp);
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
        QCOMPARE(event.value("uid").toString(), QStringLiteral("scadenza-42-") + database + QStringLiteral("@velmora"));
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

    // The UIDs name the row and the database: the same deadline keeps its
    // own, two deadlines or two databases never share one.
    void uids()
    {
        const QDate day(2027, 5, 5);
        const Event first = deadlineEvent(database, 1, day, QStringLiteral("10.00"), QStringLiteral("Uno"));
        QCOMPARE(deadlineEvent(database, 1, day.addDays(3), QStringLiteral("11.00"), QStringLiteral("Uno, spostata")).uid, first.uid);
        QVERIFY(deadlineEvent(database, 2, day, QStringLiteral("10.00"), QStringLiteral("Uno")).uid != first.uid);
        QVERIFY(deadlineEvent(QStringLiteral("altra"), 1, day, QStringLiteral("10.00"), QStringLiteral("Uno")).uid != first.uid);
        QVERIFY(holidayEvent(database, 1, 2027, 5, 5, QStringLiteral("Uno")).uid != first.uid);
    }

    // A mail's part says what it offers: PUBLISH.
    void publish()
    {
        const QJsonObject read = readBack(icsText({deadlineEvent(database, 3, QDate(2027, 4, 1), QStringLiteral("08.00"),
                                                                 QStringLiteral("Uscita"))},
                                                  stamp, Method::Publish));
        QCOMPARE(read.value("method").toString(), QStringLiteral("PUBLISH"));
        QCOMPARE(read.value("events").toArray().size(), 1);
    }
};

QTEST_MAIN(TestIcs)
#include "test_ics.moc"
