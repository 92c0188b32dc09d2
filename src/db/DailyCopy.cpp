#include "db/DailyCopy.h"

#include "db/Fdm.h"
#include "db/Maintenance.h"
#include "db/Upgrade.h"
#include "platform/Error.h"
#include "platform/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace velmora::dailyCopy {

namespace {

const QString timeFormat = QStringLiteral("hh.mm");

// What the list holds: the names of daily copies, oldest first, that are
// still there, and the first line that is no such name.
struct Listed {
    QStringList names;
    QString foreign;
    QString unreadable;   // why the list could not be read
};

// Only a name the daily copy itself makes, in the folder of the copies and
// nowhere else: a line such as "../Database/Velmora.FDB", written there by
// anyone who may write in the folder, never names a file to remove.
bool isDailyCopyName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d\\d-\\d\\d-\\d{4}\\.copia$"));
    return pattern.match(name).hasMatch()
           && QDate::fromString(name.left(10), QStringLiteral("dd-MM-yyyy")).isValid();
}

Listed listed(const QString &backupFolder)
{
    QFile file(listFile(backupFolder));
    Listed list;
    if (!file.exists())
        return list;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        list.unreadable = file.errorString();
        return list;
    }
    const QDir folder(backupFolder);
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!isDailyCopyName(line)) {
            if (list.foreign.isEmpty())
                list.foreign = line;
            continue;
        }
        if (!list.names.contains(line) && folder.exists(line))
            list.names << line;
    }
    std::stable_sort(list.names.begin(), list.names.end(), [](const QString &a, const QString &b) {
        const auto day = [](const QString &n) { return QDate::fromString(n.left(10), QStringLiteral("dd-MM-yyyy")); };
        return day(a) < day(b);
    });
    return list;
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
    return listed(backupFolder).names.contains(maintenance::copyName(day));
}

Recorded record(const QString &backupFolder, const QString &name, int keep)
{
    const Listed list = listed(backupFolder);
    QStringList names = list.names;
    names.removeAll(name);
    names << name;
    Recorded done;
    QDir folder(backupFolder);
    if (!list.unreadable.isEmpty()) {
        done.problem = QStringLiteral("L'elenco delle copie giornaliere \"%1\" non si lascia leggere (%2): per "
                                      "prudenza nessuna copia vecchia è stata eliminata.")
                           .arg(listFile(backupFolder), list.unreadable);
    } else if (!list.foreign.isEmpty()) {
        // A list someone else wrote in: nothing goes on its word. It is
        // written anew with the copies it names, so the next copy removes
        // as before.
        done.problem = QStringLiteral("L'elenco delle copie giornaliere \"%1\" contiene una riga che non è il nome di "
                                      "una copia giornaliera (\"%2\"): per prudenza nessuna copia vecchia è stata "
                                      "eliminata. L'elenco è stato riscritto con le sole copie giornaliere.")
                           .arg(listFile(backupFolder), list.foreign);
    } else {
        while (names.size() > std::max(keep, 1)) {
            const QString oldest = names.takeFirst();
            if (folder.remove(oldest))
                done.removed << oldest;
        }
    }
    QSaveFile file(listFile(backupFolder));
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        file.write(names.join(QLatin1Char('\n')).toUtf8() + '\n');
        if (file.commit()) {
            shareFile(listFile(backupFolder));
            return done;
        }
    }
    throw Error(folderRefusal(QStringLiteral("Impossibile scrivere l'elenco delle copie giornaliere \"%1\".")
                                  .arg(listFile(backupFolder)),
                              backupFolder, file.errorString()));
}

} // namespace velmora::dailyCopy
