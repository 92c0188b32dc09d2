#include "db/WorkFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <signal.h>
#include <unistd.h>

namespace velmora {

namespace {

const QString suffix = QStringLiteral(".velmora-parziale");
// The scratch file's name before runs had names of their own.
const QString oldScratch = QStringLiteral("velmora-ripristino.fdb");

// The work files of this process that a run still uses: a background copy
// may run while another is started.
std::mutex usedHereLock;
QSet<QString> &usedHere()
{
    static QSet<QString> paths;
    return paths;
}

bool running(qint64 pid)
{
    if (pid == ::getpid())
        return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool leftBehind(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (name == oldScratch)
        return true;
    static const QRegularExpression pattern(QStringLiteral("\\.(\\d+)-\\d+\\.velmora-parziale$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return false;
    const qint64 pid = m.captured(1).toLongLong();
    if (pid != ::getpid())
        return !running(pid);
    const std::lock_guard held(usedHereLock);
    return !usedHere().contains(path);
}

} // namespace

WorkFile::WorkFile(const QString &folder, const QString &base)
{
    static std::atomic<int> count{0};
    m_path = QDir(folder).filePath(QStringLiteral("%1.%2-%3").arg(base).arg(::getpid()).arg(++count) + suffix);
    const std::lock_guard held(usedHereLock);
    usedHere().insert(m_path);
}

WorkFile::~WorkFile()
{
    QFile::remove(m_path);
    const std::lock_guard held(usedHereLock);
    usedHere().remove(m_path);
}

QStringList WorkFile::in(const QString &folder)
{
    QStringList found;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.endsWith(suffix) || name == oldScratch)
            found << dir.filePath(name);
    return found;
}

QStringList WorkFile::inUse(const QString &folder)
{
    QStringList running;
    for (const QString &path : in(folder))
        if (!leftBehind(path))
            running << path;
    return running;
}

void WorkFile::removeLeftovers(const QString &folder)
{
    for (const QString &path : in(folder))
        if (leftBehind(path))
            QFile::remove(path);
}

} // namespace velmora
