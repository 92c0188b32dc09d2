#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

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
// copies, so that copies the program did not make there are never touched.
QString listFile(const QString &backupFolder);
// True when the copy of day is listed and there.
bool madeOn(const QString &backupFolder, const QDate &day);
// What recording a copy did: the copies it removed, and the text that says
// why it removed none when the list held something else than the names of
// daily copies, or could not be read.
struct Recorded {
    QStringList removed;
    QString problem;
};
// Lists the copy just made, then removes the oldest listed copies past the
// keep newest. Only names the daily copy makes are ever removed, and none
// when the list holds anything else. Throws Error when the list cannot be
// written.
Recorded record(const QString &backupFolder, const QString &name, int keep);

} // namespace dailyCopy
} // namespace velmora
