// "Esporta calendario...": the window, what it reads from a real database,
// and the file as python3-icalendar reads it back: two exports around
// changes made meanwhile, the UIDs across a copy and its restore, and the
// holidays of the months ahead and of the school year.
#include "CalendarReader.h"
#include "OlderDatabase.h"
#include "ScriptedDialogs.h"
#include "SettableClock.h"
#include "TempDatabase.h"
#include "db/Identity.h"
#include "db/Maintenance.h"
#include "db/Texts.h"
#include "db/Upgrade.h"
#include "export/ExportWindow.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using namespace velmora::test;

namespace {

const QString thisPc = QStringLiteral("10.0.0.1");
const QDateTime today(QDate(2027, 3, 20), QTime(10, 30));
const QString saveBox = QStringLiteral("saveFile: Esporta calendario");

QString deadline(const QString &date, const QString &time, const QString &text, const QString &pc = QStringLiteral("tutti"))
{
    return QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('%1', '%2', '%3', '%4')")
        .arg(date, time, QString(text).replace(QLatin1Char('\''), QStringLiteral("''")), pc);
}

QString holiday(int day, int month, const QString &name)
{
    return QStringLiteral("INSERT INTO festivita (giorno, mese, festa) VALUES (%1, %2, '%3')").arg(day).arg(month).arg(name);
}

// Each event as "summary|start|alarms" (alarms: their seconds, joined).
QStringList described(const QJsonObject &calendar)
{
    QStringList out;
    for (const QJsonValue &e : calendar.value("events").toArray()) {
        const QJsonObject event = e.toObject();
        QStringList alarms;
        for (const QJsonValue &a : event.value("alarms").toArray())
            alarms << QString::number(a.toObject().value("seconds").toInt());
        out << event.value("summary").toString() + QLatin1Char('|') + event.value("start").toString() + QLatin1Char('|')
                   + alarms.join(QLatin1Char(','));
    }
    return out;
}

QStringList uids(const QJsonObject &calendar)
{
    QStringList out;
    for (const QJsonValue &e : calendar.value("events").toArray())
        out << e.toObject().value("uid").toString();
    return out;
}

// The events by their summary.
QHash<QString, QJsonObject> bySummary(const QJsonObject &calendar)
{
    QHash<QString, QJsonObject> out;
    for (const QJsonValue &e : calendar.value("events").toArray())
        out.insert(e.toObject().value("summary").toString(), e.toObject());
    return out;
}

// Each holiday as "summary|date".
QStringList holidayDays(const QJsonObject &calendar)
{
    QStringList out;
    for (const QJsonValue &e : calendar.value("events").toArray())
        if (e.toObject().value("all_day").toBool())
            out << e.toObject().value("summary").toString() + QLatin1Char('|') + e.toObject().value("start").toString();
    return out;
}

// Runs the job of a copy or a restore here.
maintenance::Runner here()
{
    return [](const maintenance::Job &job) {
        std::atomic<bool> stop{false};
        job([](const QString &) {}, stop);
        return true;
    };
}

} // namespace

class TestCalendarExport : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<QTemporaryDir> m_folder;

    // The window's export into `file`, the answers given as the boxes come.
    QJsonObject exported(ExportWindow &window, ScriptedDialogs &d, const QString &file)
    {
        d.file(file).ok();
        QTest::mouseClick(window.bbt_esporta, Qt::LeftButton);
        return readCalendar(file);
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        m_dm = m_db->connect(thisPc);
        m_folder = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        m_dm.reset();
        m_db.reset();
    }

    // From today on, this workstation's deadlines and everyone's, by date
    // and time: texts as typed, times in Italy on both sides of the change
    // to summer time and back, an alarm at each.
    void fromTodayOn()
    {
        m_db->exec({deadline("03/01/2027", "10.00", "Passata"),
                    deadline("03/20/2027", "08.00", "Stamattina", thisPc),
                    deadline("03/27/2027", "10.00", "Prima del cambio, con virgola; e punto e virgola"),
                    deadline("03/28/2027", "10.00", "Dopo il cambio: è l'ora legale"),
                    deadline("10/31/2027", "09.00", "Ora solare àèìòù\nseconda riga"),
                    deadline("04/01/2027", "09.00", "Di un altro computer", QStringLiteral("10.0.0.2"))});
        SettableClock clock(today);
        ScriptedDialogs d;
        ExportWindow window(*m_dm);
        window.openFromMenu();
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowTitle(), QStringLiteral("Velmora - Esporta calendario"));
        QVERIFY(!window.chk_tutte->isChecked() && !window.chk_feste->isChecked());
        const QString file = m_folder->filePath(QStringLiteral("scadenze.ics"));
        const QJsonObject read = exported(window, d, file);
        QCOMPARE(d.texts(), (QStringList{saveBox, QStringLiteral("information: Calendario esportato: 4 scadenze nel file \"")
                                                        + file + QStringLiteral("\".")}));
        QCOMPARE(d.shown()[0].detail, QDir::homePath() + QStringLiteral("/scadenze.ics\nCalendario (*.ics)"));
        // This morning's deadline has had its moment: no alarm that would ring at once.
        QCOMPARE(described(read), (QStringList{"Stamattina|2027-03-20T08:00:00+01:00|",
                                               "Prima del cambio, con virgola; e punto e virgola|2027-03-27T10:00:00+01:00|0",
                                               QStringLiteral("Dopo il cambio: è l'ora legale|2027-03-28T10:00:00+02:00|0"),
                                               QStringLiteral("Ora solare àèìòù\nseconda riga|2027-10-31T09:00:00+01:00|0")}));
        QCOMPARE(read.value("timezones").toArray(), QJsonArray{"Europe/Rome"});
        QVERIFY(!window.isVisible());
        VERIFY_DIALOGS_DONE(d);
    }

    // Every deadline, the past ones without alarm, and the holidays of the
    // twelve months from today as whole days, each in the year of its date;
    // a day its month does not have is left out.
    void allAndHolidays()
    {
        m_db->exec({deadline("03/01/2027", "10.00", "Passata"), deadline("05/01/2027", "11.00", "Futura"),
                    holiday(25, 12, QStringLiteral("Natale")), holiday(31, 4, QStringLiteral("Inesistente")),
                    holiday(1, 1, QStringLiteral("Capodanno"))});
        SettableClock clock(today);
        ScriptedDialogs d;
        ExportWindow window(*m_dm);
        window.chk_tutte->setChecked(true);
        window.chk_feste->setChecked(true);
        const QString file = m_folder->filePath(QStringLiteral("tutto.ics"));
        const QJsonObject read = exported(window, d, file);
        QCOMPARE(d.texts().last(), QStringLiteral("information: Calendario esportato: 2 scadenze e 2 festività nel file \"")
                                       + file + QStringLiteral("\"."));
        QCOMPARE(described(read), (QStringList{"Passata|2027-03-01T10:00:00+01:00|", "Futura|2027-05-01T11:00:00+02:00|0",
                                               "Natale|2027-12-25|", "Capodanno|2028-01-01|"}));
        const QJsonArray events = read.value("events").toArray();
        for (qsizetype i = 0; i < events.size(); ++i) {
            const QJsonObject e = events[i].toObject();
            QCOMPARE(e.value("all_day").toBool(), i >= 2);
            if (i >= 2)
                QCOMPARE(QDate::fromString(e.value("end").toString(), Qt::ISODate),
                         QDate::fromString(e.value("start").toString(), Qt::ISODate).addDays(1));
        }
        VERIFY_DIALOGS_DONE(d);
    }

    // Exported again after a change, each deadline keeps its UID; two
    // deadlines, or two databases, never share one.
    void stableUids()
    {
        m_db->exec({deadline("04/01/2027", "09.00", "Uno"), deadline("04/02/2027", "09.00", "Due")});
        SettableClock clock(today);
        ScriptedDialogs d;
        ExportWindow window(*m_dm);
        const QStringList first = uids(exported(window, d, m_folder->filePath(QStringLiteral("prima.ics"))));
        m_db->exec({QStringLiteral("UPDATE scadenze SET scadenza='Uno, spostata', data='04/05/2027', ora='10.00' "
                                   "WHERE scadenza='Uno'")});
        const QJsonObject again = exported(window, d, m_folder->filePath(QStringLiteral("dopo.ics")));
        QCOMPARE(uids(again), (QStringList{first[1], first[0]}));   // "Due" now comes first
        QCOMPARE(first.size(), 2);
        QVERIFY(first[0] != first[1]);
        for (const QString &uid : first)
            QVERIFY2(uid.startsWith(QLatin1String("scadenza-")) && uid.endsWith(QLatin1String("@velmora")), qPrintable(uid));

        TempDatabase other;
        other.exec({deadline("04/01/2027", "09.00", "Uno")});
        const auto otherDm = other.connect(thisPc);
        ExportWindow elsewhere(*otherDm);
        const QStringList otherUids = uids(exported(elsewhere, d, m_folder->filePath(QStringLiteral("altra.ics"))));
        QCOMPARE(otherUids.size(), 1);
        QVERIFY(otherUids[0] != first[0]);
        VERIFY_DIALOGS_DONE(d);
    }

    // Two exports around a snooze, an edit and a delete made on another
    // workstation: the same UIDs; the changed ones with a higher SEQUENCE
    // and the moment of their change; the deleted one cancelled, with a
    // higher SEQUENCE still; the one untouched as it was. Both files
    // published.
    void twoExportsAroundChanges()
    {
        m_db->exec({deadline("04/01/2027", "09.00", "Da spostare"), deadline("04/02/2027", "09.00", "Da correggere", thisPc),
                    deadline("04/03/2027", "09.00", "Da eliminare"), deadline("04/04/2027", "09.00", "Ferma")});
        SettableClock clock(today);
        ScriptedDialogs d;
        ExportWindow window(*m_dm);
        const QJsonObject first = exported(window, d, m_folder->filePath(QStringLiteral("prima.ics")));
        const auto other = m_db->connect(QStringLiteral("10.0.0.2"));
        other->run({QStringLiteral("UPDATE scadenze SET data='04/05/2027', ora='11.00', letto=NULL WHERE scadenza='Da spostare'"),
                    QStringLiteral("UPDATE scadenze SET scadenza='Corretta' WHERE scadenza='Da correggere'"),
                    QStringLiteral("DELETE FROM scadenze WHERE scadenza='Da eliminare'")});
        clock.advance(3600);
        const QJsonObject second = exported(window, d, m_folder->filePath(QStringLiteral("dopo.ics")));
        QCOMPARE(first.value("method").toString(), QStringLiteral("PUBLISH"));
        QCOMPARE(second.value("method").toString(), QStringLiteral("PUBLISH"));
        QCOMPARE(d.texts().last(), QStringLiteral("information: Calendario esportato: 3 scadenze e 1 scadenza eliminata nel file \"")
                                       + m_folder->filePath(QStringLiteral("dopo.ics")) + QStringLiteral("\"."));

        const QHash<QString, QJsonObject> before = bySummary(first);
        const QHash<QString, QJsonObject> after = bySummary(second);
        const QStringList firstUids = uids(first);
        const QStringList secondUids = uids(second);
        QCOMPARE(QSet<QString>(secondUids.cbegin(), secondUids.cend()), QSet<QString>(firstUids.cbegin(), firstUids.cend()));
        const QJsonObject moved = after.value(QStringLiteral("Da spostare"));
        QCOMPARE(moved.value("uid"), before.value(QStringLiteral("Da spostare")).value("uid"));
        QCOMPARE(moved.value("start").toString(), QStringLiteral("2027-04-05T11:00:00+02:00"));
        const QJsonObject edited = after.value(QStringLiteral("Corretta"));
        QCOMPARE(edited.value("uid"), before.value(QStringLiteral("Da correggere")).value("uid"));
        const QJsonObject deleted = after.value(QStringLiteral("Da eliminare"));
        QCOMPARE(deleted.value("status").toString(), QStringLiteral("CANCELLED"));
        QVERIFY(deleted.value("alarms").toArray().isEmpty());
        for (const auto &[was, now] : {std::pair{"Da spostare", moved}, std::pair{"Da correggere", edited},
                                       std::pair{"Da eliminare", deleted}}) {
            const QJsonObject old = before.value(QLatin1String(was));
            QVERIFY2(now.value("sequence").toInteger() > old.value("sequence").toInteger(), was);
            QVERIFY2(!now.value("last_modified").isNull(), was);
            QCOMPARE(now.value("dtstamp"), now.value("last_modified"));
            QVERIFY2(now.value("dtstamp").toString() >= old.value("dtstamp").toString(), was);
        }
        QVERIFY(deleted.value("sequence").toInteger() > moved.value("sequence").toInteger());
        QCOMPARE(after.value(QStringLiteral("Ferma")), before.value(QStringLiteral("Ferma")));
        QVERIFY(before.value(QStringLiteral("Ferma")).value("status").isNull());
        VERIFY_DIALOGS_DONE(d);
    }

    // A copy, new deadlines, a restore of the copy, more deadlines: the
    // restore brings back the counter of the keys, not the UIDs, and no
    // UID is ever given twice; those of the copy are as they were.
    void uidsAcrossRestore()
    {
        m_db->exec({deadline("04/01/2027", "09.00", "Nella copia"), deadline("04/02/2027", "09.00", "Anche nella copia")});
        SettableClock clock(today);
        ScriptedDialogs d;
        const QString copy = m_folder->filePath(QStringLiteral("20-03-2027.copia"));
        QStringList seen;
        QStringList copied;
        {
            ExportWindow window(*m_dm);
            copied = uids(exported(window, d, m_folder->filePath(QStringLiteral("uno.ics"))));
            QVERIFY(maintenance::copy(*m_dm, m_db->file(), copy, here()));
            m_dm->run({deadline("04/03/2027", "09.00", "Dopo la copia"), deadline("04/04/2027", "09.00", "Dopo la copia, due")});
            seen = uids(exported(window, d, m_folder->filePath(QStringLiteral("due.ics"))));
        }
        m_dm->disconnect();
        QVERIFY(maintenance::restore(*m_dm, copy, m_db->file(), here()));
        m_dm = m_db->connect(thisPc);
        m_dm->run({deadline("04/05/2027", "09.00", "Dopo il ripristino"), deadline("04/06/2027", "09.00", "Dopo il ripristino, due")});
        ExportWindow window(*m_dm);
        const QStringList restored = uids(exported(window, d, m_folder->filePath(QStringLiteral("tre.ics"))));
        QCOMPARE(copied.size(), 2);
        QCOMPARE(seen.size(), 4);
        QCOMPARE(restored.size(), 4);
        QCOMPARE(restored.mid(0, 2), copied);
        const QStringList all = seen + restored.mid(2);
        QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), 6);
        VERIFY_DIALOGS_DONE(d);
    }

    // A database from before each deadline had its own UID: its deadlines
    // keep, after the upgrade, the UIDs that calendars imported them by;
    // those made after get their own.
    void olderDeadlinesKeepTheirUids()
    {
        m_db->exec(test::withoutRevisions());
        m_db->exec({deadline("04/01/2027", "09.00", "Vecchia"), deadline("04/02/2027", "09.00", "Vecchia, due")});
        SettableClock clock(today);
        ScriptedDialogs d;
        QStringList before;
        {
            const auto older = m_db->connect(thisPc);
            ExportWindow window(*older);
            before = uids(exported(window, d, m_folder->filePath(QStringLiteral("prima.ics"))));
        }
        QCOMPARE(before.size(), 2);
        QCOMPARE(before[0], QStringLiteral("scadenza-1-%1@velmora").arg(databaseIdentity(*m_dm)));
        upgradeOnConnect(*m_dm);
        m_dm->run({deadline("04/03/2027", "09.00", "Nuova"), QStringLiteral("UPDATE scadenze SET ora='10.00' WHERE id=2")});
        ExportWindow window(*m_dm);
        const QStringList after = uids(exported(window, d, m_folder->filePath(QStringLiteral("dopo.ics"))));
        QCOMPARE(after.size(), 3);
        QCOMPARE(after.mid(0, 2), before);
        QVERIFY(!before.contains(after[2]));
        VERIFY_DIALOGS_DONE(d);
    }

    void holidaysOfTheSchoolYear_data()
    {
        QTest::addColumn<QString>("schoolYear");
        QTest::addColumn<QStringList>("days");
        const QStringList ahead{"Oggi|2026-09-15", "Natale|2026-12-25", "Capodanno|2027-01-01", "Epifania|2027-01-06",
                                "Repubblica|2027-06-02", "Ieri|2027-09-14"};
        QTest::newRow("no school year") << QString() << ahead;
        QTest::newRow("not a school year") << QStringLiteral("2026/2028") << ahead;
        // Begun on 1 September: its first days are behind.
        QTest::newRow("the school year begun") << QStringLiteral("2026/2027") << QStringList{"Ieri|2026-09-14"} + ahead;
        QTest::newRow("written short") << QStringLiteral("2026/27") << QStringList{"Ieri|2026-09-14"} + ahead;
        QTest::newRow("the school year ended in August")
            << QStringLiteral("2025/2026")
            << QStringList{"Ieri|2025-09-14", "Oggi|2025-09-15", "Natale|2025-12-25", "Capodanno|2026-01-01",
                           "Epifania|2026-01-06", "Repubblica|2026-06-02"}
                   + ahead;
    }
    // Exported on 15 September: the holidays of the twelve months from
    // today (not those of January to August past), and those of the
    // school year the institution's record names, each in the year of its
    // date; 29 February only in a year that has it.
    void holidaysOfTheSchoolYear()
    {
        QFETCH(QString, schoolYear);
        QFETCH(QStringList, days);
        m_db->exec({holiday(25, 12, QStringLiteral("Natale")), holiday(1, 1, QStringLiteral("Capodanno")),
                    holiday(6, 1, QStringLiteral("Epifania")), holiday(2, 6, QStringLiteral("Repubblica")),
                    holiday(15, 9, QStringLiteral("Oggi")), holiday(14, 9, QStringLiteral("Ieri")),
                    holiday(29, 2, QStringLiteral("Bisestile")),
                    QStringLiteral("UPDATE ente SET anno_scol=%1")
                        .arg(schoolYear.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + schoolYear + QLatin1Char('\''))});
        SettableClock clock(QDateTime(QDate(2026, 9, 15), QTime(9, 0)));
        ScriptedDialogs d;
        ExportWindow window(*m_dm);
        window.chk_feste->setChecked(true);
        const QJsonObject read = exported(window, d, m_folder->filePath(QStringLiteral("feste.ics")));
        QCOMPARE(holidayDays(read), days);
        QCOMPARE(d.texts().last(), QStringLiteral("information: Calendario esportato: 0 scadenze e %1 festività nel file \"%2\".")
                                       .arg(days.size())
                                       .arg(m_folder->filePath(QStringLiteral("feste.ics"))));
        const QStringList all = uids(read);
        QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), all.size());
        VERIFY_DIALOGS_DONE(d);
    }

    void nothingToExport_data()
    {
        QTest::addColumn<bool>("holidays");
        QTest::newRow("only past deadlines") << false;
        QTest::newRow("holidays asked, none stored") << true;
    }
    // Nothing chosen: it says so, asks for no file and writes none.
    void nothingToExport()
    {
        QFETCH(bool, holidays);
        m_db->exec({deadline("03/01/2027", "10.00", "Passata")});
        SettableClock clock(today);
        ScriptedDialogs d;
        ExportWindow window(*m_dm);
        window.chk_feste->setChecked(holidays);
        d.ok();
        QTest::mouseClick(window.bbt_esporta, Qt::LeftButton);
        QCOMPARE(d.texts(), QStringList{QStringLiteral("warning: Non ci sono scadenze da esportare con le scelte fatte: "
                                                       "il calendario non è stato scritto.")});
        QVERIFY(QDir(m_folder->path()).isEmpty());
        VERIFY_DIALOGS_DONE(d);
    }

    // A folder that cannot take the file: which one, what to check, the
    // system's words; nothing is left behind.
    void folderRefuses()
    {
        m_db->exec({deadline("04/01/2027", "09.00", "Uno")});
        SettableClock clock(today);
        ScriptedDialogs d;
        ExportWindow window(*m_dm);
        const QString folder = m_folder->filePath(QStringLiteral("non-esiste"));
        const QString file = folder + QStringLiteral("/scadenze.ics");
        d.file(file).ok();
        QTest::mouseClick(window.bbt_esporta, Qt::LeftButton);
        QCOMPARE(d.shown().size(), 2);
        QCOMPARE(d.shown()[1].kind, QStringLiteral("warning"));
        const QString text = d.shown()[1].text;
        QVERIFY2(text.startsWith(QStringLiteral("Impossibile scrivere il calendario \"%1\".\nControllare che la cartella \"%2\" esista")
                                     .arg(file, folder)),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("No such file or directory")), qPrintable(text));
        QVERIFY(!QFile::exists(file));
        VERIFY_DIALOGS_DONE(d);
    }

    // No connection: the not-connected warning, nothing asked.
    void notConnected()
    {
        Tdm dm;
        ScriptedDialogs d;
        ExportWindow window(dm);
        d.ok();
        QTest::mouseClick(window.bbt_esporta, Qt::LeftButton);
        QCOMPARE(d.shown().size(), 1);
        QVERIFY(d.shown()[0].text.startsWith(notConnectedWarning() + QLatin1Char('\n')));
        VERIFY_DIALOGS_DONE(d);
    }
};

QTEST_MAIN(TestCalendarExport)
#include "test_calendar_export.moc"
