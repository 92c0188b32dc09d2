#include "db/WorkFile.h"

#include "platform/Error.h"
#include "platform/SharedFolder.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

const QString suffix = QStringLiteral(".velmora-parziale");
const QString lockSuffix = QStringLiteral(".velmora-blocco");
// The scratch file's name before runs had names of their own.
const QString oldScratch = QStringLiteral("velmora-ripristino.fdb");

// Tries so many names before giving up on a folder that takes none.
constexpr int attempts = 100;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// The lock file of a work file, and the work file of a lock file.
QString lockOf(const QString &work)
{
    return work.chopped(suffix.size()) + lockSuffix;
}

QString workOf(const QString &lock)
{
    return lock.chopped(lockSuffix.size()) + suffix;
}

bool sameFile(int fd, const QByteArray &path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev
           && open.st_ino == named.st_ino;
}

// The lock file opened for a look: never through a link, never waiting for
// a pipe put in its place.
int openLock(const QString &lock)
{
    return ::open(native(lock).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// True when a program holds the lock: there is a lock file and it cannot
// be taken now.
bool held(const QString &lock)
{
    const int fd = openLock(lock);
    if (fd < 0)
        return false;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return taken;
}

// Removes the work file and the lock file of a run nobody holds, holding
// the lock meanwhile: a program that made the lock file an instant ago and
// takes it after finds it gone and chooses another name.
void removeUnheld(const QString &lock)
{
    const int fd = openLock(lock);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    ::unlink(native(workOf(lock)).constData());
    ::unlink(native(lock).constData());
    if (fd >= 0)
        ::close(fd);
}

} // namespace

WorkFile::WorkFile(const QString &folder, const QString &base)
{
    static std::atomic<int> count{0};
    const QDir dir(folder);
    int error = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QString name = QStringLiteral("%1.%2-%3").arg(base).arg(::getpid()).arg(++count);
        const QByteArray lock = native(dir.filePath(name + lockSuffix));
        const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
        if (fd < 0) {
            error = errno;
            if (error == EEXIST)
                continue;
            break;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, lock)) {
            m_path = dir.filePath(name + suffix);
            m_lockPath = dir.filePath(name + lockSuffix);
            m_lock = fd;
            return;
        }
        error = EEXIST;
        ::close(fd);
    }
    throw Error(folderRefusal(QStringLiteral("Impossibile creare un file di lavoro nella cartella \"%1\".").arg(folder),
                              folder, QString::fromLocal8Bit(std::strerror(error))));
}

WorkFile::~WorkFile()
{
    ::unlink(native(m_path).constData());
    ::unlink(native(m_lockPath).constData());
    // Lets go of the lock last: until then the names are this run's.
    ::close(m_lock);
}

QStringList WorkFile::in(const QString &folder)
{
    QStringList found;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.endsWith(suffix) || name.endsWith(lockSuffix) || name == oldScratch)
            found << dir.filePath(name);
    return found;
}

QStringList WorkFile::inUse(const QString &folder)
{
    QStringList running;
    for (const QString &path : in(folder))
        if (path.endsWith(suffix) && held(lockOf(path)))
            running << path;
    return running;
}

void WorkFile::removeLeftovers(const QString &folder)
{
    for (const QString &path : in(folder)) {
        if (path.endsWith(lockSuffix))
            removeUnheld(path);
        else if (!path.endsWith(suffix) || !held(lockOf(path)))
            ::unlink(native(path).constData());
    }
}

} // namespace velmora
