#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// A file that a copy or a restore writes on the way: the copy before it takes
// its name, the scratch database of a restore or of a copy's check. Its name
// is unique to the run and tells it for what it is. It is in use only while
// the program that made it holds the lock of its lock file (an flock on
// "<name>.velmora-blocco" beside it, which the system lets go of when the
// program ends however it ends): one whose lock nobody holds was left by a
// run that never ended (a crash, a power cut), and is removed, whatever
// process now has the number in its name. The file goes with the object,
// however the run ends.
class WorkFile {
public:
    // A name in folder made from base, "<base>.<pid>-<count>.velmora-parziale",
    // whose lock is taken at once. Throws Error when the lock file cannot be
    // made.
    WorkFile(const QString &folder, const QString &base);
    ~WorkFile();
    WorkFile(const WorkFile &) = delete;
    WorkFile &operator=(const WorkFile &) = delete;

    const QString &path() const { return m_path; }

    // The work files in folder and their lock files, left behind or in use.
    static QStringList in(const QString &folder);
    // The work files in folder whose lock a running program holds.
    static QStringList inUse(const QString &folder);
    // Removes the work files in folder, and their lock files, that no
    // running program holds.
    static void removeLeftovers(const QString &folder);

private:
    QString m_path;
    QString m_lockPath;
    int m_lock = -1;
};

} // namespace velmora
