// "Esporta calendario...": the window, what it reads from a real database,
// and the file as python3-icalendar reads it back.
#include "CalendarReader.h"
#include "ScriptedDialogs.h"
#include "SettableClock.h"
#include "TempDatabase.h"
#include "db/Identity.h"
#include "db/Texts.h"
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
        QCOMPARE(described(read), (QStringList{"Stamattina|2027-03-20T08:00:00+01:00|0",
                                               "Prima del cambio, con virgola; e punto e virgola|2027-03-27T10:00:00+01:00|0",
                                               QStringLiteral("Dopo il cambio: è l'ora legale|2027-03-28T10:00:00+02:00|0"),
                                               QStringLiteral("Ora solare àèìòù\nseconda riga|2027-10-31T09:00:00+01:00|0")}));
        QCOMPARE(read.value("timezones").toArray(), QJsonArray{"Europe/Rome"});
        QVERIFY(!window.isVisible());
        VERIFY_DIALOGS_DONE(d);
    }

    // Every deadline, and the holidays of the year as whole days; a day its
    // month does not have is left out.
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
        QCOMPARE(described(read), (QStringList{"Passata|2027-03-01T10:00:00+01:00|0", "Futura|2027-05-01T11:00:00+02:00|0",
                                               "Capodanno|2027-01-01|", "Natale|2027-12-25|"}));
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

    // Exported again after a change, each deadline keeps its UID, so an
    // import updates it; two deadlines, or two databases, never share one.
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
        QVERIFY(first[0].contains(databaseIdentity(*m_dm)));

        TempDatabase other;
        other.exec({deadline("04/01/2027", "09.00", "Uno")});
        const auto otherDm = other.connect(thisPc);
        ExportWindow elsewhere(*otherDm);
        const QStringList otherUids = uids(exported(elsewhere, d, m_folder->filePath(QStringLiteral("altra.ics"))));
        QCOMPARE(otherUids.size(), 1);
        QVERIFY(otherUids[0] != first[0]);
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
