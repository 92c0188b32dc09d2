#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace velmora {

class Tdm;

// The copy that the workstation holding the database makes by itself once a
// day, and the daily copies it keeps.
namespace dailyCopy {

struct Settings {
    QTime at{13, 0};   // the day's copy is made at the first minute on or after it
    int keep = 14;     // the daily copies kept; older ones go
};

// From the settings row; the defaults for a value that is not set.
Settings read(Tdm &dm);
// The statement that stores them.
QString saveStatement(const Settings &settings);

// Adds the two settings to parametri, filled with the defaults, for a
// database of any age.
void addSettings(Tdm &dm, QStringList &ran);

// The daily copies are listed in a file of their own in the folder of the
// copies, oldest first, so that copies the program did not make there are
// never touched, and copies go in the order they were made whatever date
// their names carry (a clock set wrong).
QString listFile(const QString &backupFolder);

// One daily copy as the list holds it.
struct Entry {
    QString name;      // "09-12-2024-giornaliera.copia"
    QDateTime made;    // by the clock of the day; not known for copies listed by earlier versions
    QString check;     // what its check found; empty when not known
    // The day its name carries.
    QDate day() const;
    // "09/12/2024 13.00"; the day alone when the time is not known.
    QString when() const;
};

// A name of its own for the copy of day, never that of a copy made by hand
// ("09-12-2024.copia"): "09-12-2024-giornaliera.copia", or with "-2", "-3"...
// when a copy of that name is already there (made while the clock was
// wrong), so that no copy ever takes another's place.
QString freeName(const QString &backupFolder, const QDate &day);

// True when the newest daily copy is the copy of day.
bool madeOn(const QString &backupFolder, const QDate &day);
// The newest daily copy; none when there is none, or the list cannot be read.
std::optional<Entry> newest(const QString &backupFolder);
// The daily copies there are now.
int count(const QString &backupFolder);
// What the settings page says of the newest daily copy: its name, when it
// was made, its size and what its check found.
QString newestText(const QString &backupFolder);

// How many daily copies a daily copy removes at most beyond the one it takes
// the place of: lowering the copies kept, or a restored database that
// brings back a lower number, thins them one a day.
constexpr int extraRemovedAtMost = 1;

// What recording a copy did: the copies it removed, and the text that says
// why it removed none when the list held something else than the names of
// daily copies, or could not be read.
struct Recorded {
    QStringList removed;
    QString problem;
};
// Lists the copy just made, then removes the oldest listed copies past the
// keep newest: at most extraRemovedAtMost more than one, and never the newest
// copy whose check succeeded. Only names the daily copy makes are ever
// removed, and none when the list holds anything else. Throws Error when the
// list cannot be written.
Recorded record(const QString &backupFolder, const Entry &made, int keep);

// A copy made by hand took a name the list holds (one that earlier versions
// gave their daily copies): it is no daily copy, and never goes as one.
// Throws Error when the list cannot be written.
void forget(const QString &backupFolder, const QString &name);

} // namespace dailyCopy
} // namespace velmora
