#include "db/DailyCopy.h"

#include "db/Fdm.h"
#include "db/Upgrade.h"
#include "platform/Error.h"
#include "platform/SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace velmora::dailyCopy {

namespace {

const QString timeFormat = QStringLiteral("hh.mm");
const QString dayFormat = QStringLiteral("dd-MM-yyyy");

// What the list holds: the daily copies, oldest first, that are still
// there, and the first line that is no daily copy.
struct Listed {
    QList<Entry> entries;
    QString foreign;
    QString unreadable;   // why the list could not be read
};

// Only a name the daily copy itself makes, in the folder of the copies and
// nowhere else: a line such as "../Database/Velmora.FDB", written there by
// anyone who may write in the folder, never names a file to remove. Earlier
// versions named their daily copies as the copies made by hand.
bool isDailyCopyName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\d\\d-\\d\\d-\\d{4}(-giornaliera(-[1-9]\\d*)?)?\\.copia$"));
    return pattern.match(name).hasMatch() && QDate::fromString(name.left(10), dayFormat).isValid();
}

// A line of the list: the name, then, since the check is recorded, a tab,
// when it was made, a tab and what its check found.
std::optional<Entry> entryOf(const QString &line)
{
    const QStringList fields = line.split(QLatin1Char('\t'));
    if ((fields.size() != 1 && fields.size() != 3) || !isDailyCopyName(fields.first()))
        return std::nullopt;
    Entry entry{fields.first(), {}, {}};
    if (fields.size() == 3) {
        entry.made = QDateTime::fromString(fields.at(1), Qt::ISODate);
        entry.check = fields.at(2);
        if (!entry.made.isValid())
            return std::nullopt;
    }
    return entry;
}

QString lineOf(const Entry &entry)
{
    if (!entry.made.isValid())
        return entry.name;
    return entry.name + QLatin1Char('\t') + entry.made.toString(Qt::ISODate) + QLatin1Char('\t') + entry.check;
}

bool hasName(const QList<Entry> &entries, const QString &name)
{
    return std::any_of(entries.cbegin(), entries.cend(), [&](const Entry &e) { return e.name == name; });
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
        const std::optional<Entry> entry = entryOf(line);
        if (!entry) {
            if (list.foreign.isEmpty())
                list.foreign = line;
            continue;
        }
        if (!hasName(list.entries, entry->name) && folder.exists(entry->name))
            list.entries << *entry;
    }
    return list;
}

void write(const QString &backupFolder, const QList<Entry> &entries)
{
    QStringList lines;
    for (const Entry &entry : entries)
        lines << lineOf(entry);
    QSaveFile file(listFile(backupFolder));
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        if (file.commit()) {
            shareFile(listFile(backupFolder));
            return;
        }
    }
    throw Error(folderRefusal(QStringLiteral("Impossibile scrivere l'elenco delle copie giornaliere \"%1\".")
                                  .arg(listFile(backupFolder)),
                              backupFolder, file.errorString()));
}

// How many of the oldest copies go: those past the number kept, at most
// one more than the copy just made adds, and none from the newest copy
// whose check succeeded on.
qsizetype goingOf(const QList<Entry> &entries, int keep)
{
    const auto checked = std::find_if(entries.crbegin(), entries.crend(), [](const Entry &e) { return !e.check.isEmpty(); });
    const qsizetype newestChecked =
        checked == entries.crend() ? entries.size() - 1 : entries.size() - 1 - (checked - entries.crbegin());
    return std::min({entries.size() - std::max(keep, 1), qsizetype(1 + extraRemovedAtMost), newestChecked});
}

} // namespace

QDate Entry::day() const
{
    return QDate::fromString(name.left(10), dayFormat);
}

QString Entry::when() const
{
    return made.isValid() ? made.toString(QStringLiteral("dd/MM/yyyy hh.mm")) : day().toString(QStringLiteral("dd/MM/yyyy"));
}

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

QString freeName(const QString &backupFolder, const QDate &day)
{
    const QString base = day.toString(dayFormat) + QStringLiteral("-giornaliera");
    for (int n = 1;; ++n) {
        const QString name = base + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".copia");
        const QFileInfo there(QDir(backupFolder).filePath(name));
        if (!there.exists() && !there.isSymLink())
            return name;
    }
}

bool madeOn(const QString &backupFolder, const QDate &day)
{
    const std::optional<Entry> last = newest(backupFolder);
    return last && last->day() == day;
}

std::optional<Entry> newest(const QString &backupFolder)
{
    const Listed list = listed(backupFolder);
    if (list.entries.isEmpty())
        return std::nullopt;
    return list.entries.last();
}

int count(const QString &backupFolder)
{
    return static_cast<int>(listed(backupFolder).entries.size());
}

QString newestText(const QString &backupFolder)
{
    const std::optional<Entry> last = newest(backupFolder);
    if (!last)
        return QStringLiteral("Nessuna copia giornaliera fatta finora.");
    const QString size = QLocale(QLocale::Italian)
                             .formattedDataSize(QFileInfo(QDir(backupFolder).filePath(last->name)).size(), 1,
                                                QLocale::DataSizeTraditionalFormat);
    return QStringLiteral("Ultima copia giornaliera: %1 del %2, %3; controllo: %4")
        .arg(last->name, last->when(), size,
             last->check.isEmpty() ? QStringLiteral("non registrato") : last->check);
}

Recorded record(const QString &backupFolder, const Entry &made, int keep)
{
    const Listed list = listed(backupFolder);
    QList<Entry> entries = list.entries;
    entries.removeIf([&](const Entry &e) { return e.name == made.name; });
    entries << made;
    Recorded done;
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
        QDir folder(backupFolder);
        for (qsizetype going = goingOf(entries, keep); going > 0; --going) {
            const QString oldest = entries.takeFirst().name;
            if (folder.remove(oldest))
                done.removed << oldest;
        }
    }
    write(backupFolder, entries);
    return done;
}

void forget(const QString &backupFolder, const QString &name)
{
    Listed list = listed(backupFolder);
    if (!list.unreadable.isEmpty() || !hasName(list.entries, name))
        return;
    list.entries.removeIf([&](const Entry &e) { return e.name == name; });
    write(backupFolder, list.entries);
}

} // namespace velmora::dailyCopy
