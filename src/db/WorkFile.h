#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// A file that a copy or a restore writes on the way: the copy before it takes
// its name, the scratch database of a restore. Its name is unique to the run
// (the process and a count) and tells it for what it is, so that one left
// behind by a run that never ended (a crash, a power cut) is found and
// removed, and one in use by a running program is not. The file goes with
// the object, however the run ends.
class WorkFile {
public:
    // A name in folder made from base: "<base>.<pid>-<count>.velmora-parziale".
    WorkFile(const QString &folder, const QString &base);
    ~WorkFile();
    WorkFile(const WorkFile &) = delete;
    WorkFile &operator=(const WorkFile &) = delete;

    const QString &path() const { return m_path; }

    // The work files in folder, left behind or in use.
    static QStringList in(const QString &folder);
    // The work files in folder that a running program uses.
    static QStringList inUse(const QString &folder);
    // Removes the work files in folder that no running program uses.
    static void removeLeftovers(const QString &folder);

private:
    QString m_path;
};

} // namespace velmora
