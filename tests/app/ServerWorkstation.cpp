#include "ServerWorkstation.h"

#include "app/DailyCopyTimer.h"
#include "db/DailyCopy.h"
#include "db/Schema.h"
#include "db/Setup.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace velmora::test {

ServerWorkstation::ServerWorkstation(const QString &server, const QString &key)
{
    createDatabase(setup::databaseFile());
    const QString connection =
        server.isEmpty() ? setup::databaseFile() : server + QLatin1Char(':') + setup::databaseFile();
    root.writeConnectionFile(connection.toUtf8() + '\n');
    dm.pc = key;
    frm.emplace();
    frm->setDataModule(&dm);
    if (!server.isEmpty())
        root.shareWithServer();
    // The steps of a start: the schema brought up to date, the timers on.
    frm->connectTick();
    QVERIFY(dm.connected());
    // No daily copy of its own while a test crosses a minute on the real
    // clock; the tests of the daily copy set their time.
    dm.run(dailyCopy::saveStatement({QTime(23, 59), 14}));
}

void ServerWorkstation::trigger(const char *name) const
{
    QAction *a = frm->pop_menu->findChild<QAction *>(QLatin1String(name));
    QVERIFY(a && a->isEnabled());
    a->trigger();
}

void ServerWorkstation::insert(const QString &date, const QString &text)
{
    dm.run(QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('%1', '08.00', '%2', 'tutti')")
               .arg(date, text));
}

QStringList ServerWorkstation::rows()
{
    return rowsOf(dm);
}

QStringList rowsOf(Tdm &dm)
{
    dm.open(dm.t_sca, QStringLiteral("select data, scadenza from scadenze order by data"));
    QStringList out;
    for (dm.t_sca.first(); !dm.t_sca.eof(); dm.t_sca.next())
        out << dm.t_sca.value(QStringLiteral("data")).toDate().toString(QStringLiteral("dd/MM/yyyy"))
                   + QLatin1Char(' ') + dm.t_sca.value(QStringLiteral("scadenza")).toString();
    return out;
}

bool dailyMinute(Tfrm_menu &frm, const QDateTime &minute)
{
    DailyCopyTimer &daily = *frm.dailyCopy();
    QSignalSpy ended(&daily, &DailyCopyTimer::ended);
    daily.minute(minute);
    if (!daily.running())
        return false;
    return ended.wait(60000);
}

QStringList copiesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.copia")}, QDir::Files, QDir::Name);
}

} // namespace velmora::test
