#include "db/DailyCopy.h"

#include "db/Fdm.h"
#include "db/Maintenance.h"
#include "db/Upgrade.h"
#include "platform/Error.h"
#include "platform/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace velmora::dailyCopy {

namespace {

const QString timeFormat = QStringLiteral("hh.mm");

// The listed names, oldest first, that are still there.
QStringList listed(const QString &backupFolder)
{
    QFile file(listFile(backupFolder));
    QStringList names;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return names;
    const QDir folder(backupFolder);
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!names.contains(line) && folder.exists(line))
            names << line;
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const auto day = [](const QString &n) { return QDate::fromString(n.left(10), QStringLiteral("dd-MM-yyyy")); };
        return day(a) < day(b);
    });
    return names;
}

} // namespace

Settings read(Tdm &dm)
{
    Settings s;
    fb::ResultSet row;
    dm.open(row, QStringLiteral("select ora_copia, copie_tenute from parametri ROWS 1"));
    if (row.rowCount() == 0)
        return s;
    const QTime at = QTime::fromString(row.value(0, 0).toString().trimmed(), timeFormat);
    if (at.isValid())
        s.at = at;
    if (!row.isNull(0, 1) && row.value(0, 1).toLongLong() > 0)
        s.keep = static_cast<int>(row.value(0, 1).toLongLong());
    return s;
}

QString saveStatement(const Settings &settings)
{
    return QStringLiteral("UPDATE parametri SET ora_copia='%1', copie_tenute=%2")
        .arg(settings.at.toString(timeFormat))
        .arg(settings.keep);
}

void addSettings(Tdm &dm, QStringList &ran)
{
    if (!hasColumn(dm, QStringLiteral("parametri"), QStringLiteral("ora_copia"))) {
        const QString add = QStringLiteral(
            "ALTER TABLE PARAMETRI ADD ORA_COPIA CHAR(5) DEFAULT '13.00', ADD COPIE_TENUTE INTEGER DEFAULT 14");
        dm.run(add);
        ran << add;
    }
    // Rows already there take no default: given it here, also when the
    // columns came on an earlier start and this step failed after them.
    const QString unset = QStringLiteral("ora_copia IS NULL");
    fb::ResultSet rows;
    dm.open(rows, QStringLiteral("select count(*) from parametri where ") + unset);
    if (rows.value(0, 0).toLongLong() == 0)
        return;
    rows.close();
    const QString fill = QStringLiteral("UPDATE parametri SET ora_copia='13.00', copie_tenute=14 WHERE ") + unset;
    dm.run(fill);
    ran << fill;
}

QString listFile(const QString &backupFolder)
{
    return QDir(backupFolder).filePath(QStringLiteral(".copie-giornaliere"));
}

bool madeOn(const QString &backupFolder, const QDate &day)
{
    return listed(backupFolder).contains(maintenance::copyName(day));
}

QStringList record(const QString &backupFolder, const QString &name, int keep)
{
    QStringList names = listed(backupFolder);
    names.removeAll(name);
    names << name;
    QStringList removed;
    QDir folder(backupFolder);
    while (names.size() > std::max(keep, 1)) {
        const QString oldest = names.takeFirst();
        if (folder.remove(oldest))
            removed << oldest;
    }
    QSaveFile file(listFile(backupFolder));
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        file.write(names.join(QLatin1Char('\n')).toUtf8() + '\n');
        if (file.commit()) {
            shareFile(listFile(backupFolder));
            return removed;
        }
    }
    throw Error(folderRefusal(QStringLiteral("Impossibile scrivere l'elenco delle copie giornaliere \"%1\".")
                                  .arg(listFile(backupFolder)),
                              backupFolder, file.errorString()));
}

} // namespace velmora::dailyCopy
