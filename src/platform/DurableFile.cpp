#include "platform/DurableFile.h"

#include "platform/Error.h"
#include "platform/SharedFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {

namespace {

Error refused(const QString &what, const QString &file, int error)
{
    return Error(folderRefusal(what.arg(file), QFileInfo(file).absolutePath(),
                               QString::fromLocal8Bit(std::strerror(error))));
}

// Closes the descriptor however the flush ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

const QString notSaved = QStringLiteral("Impossibile salvare sul disco il file \"%1\".");

} // namespace

void syncFile(const QString &file)
{
    const QByteArray path = QFile::encodeName(file);
    Descriptor own(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (own.fd() >= 0) {
        if (::fsync(own.fd()) != 0)
            throw refused(notSaved, file, errno);
        return;
    }
    if (errno != EACCES && errno != EPERM)
        throw refused(notSaved, file, errno);
    const Descriptor folder(::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd() < 0 || ::syncfs(folder.fd()) != 0)
        throw refused(notSaved, file, errno);
}

void syncFolder(const QString &folder)
{
    const Descriptor own(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (own.fd() < 0 || ::fsync(own.fd()) != 0)
        throw refused(QStringLiteral("Impossibile salvare sul disco la cartella \"%1\"."), folder, errno);
}

void durableRename(const QString &file, const QString &target)
{
    syncFile(file);
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0)
        throw refused(QStringLiteral("Impossibile dare al file il nome \"%1\"."), target, errno);
    syncFolder(QFileInfo(target).absolutePath());
}

} // namespace velmora
