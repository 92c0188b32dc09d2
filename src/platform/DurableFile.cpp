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

#include <utility>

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
    Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor &operator=(Descriptor &&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

const QString notSaved = QStringLiteral("Impossibile salvare sul disco il file \"%1\".");

// The file flushed through a descriptor of its own, which stays open with
// what is returned; a file the program may not open (a server's) is
// flushed with the whole file system, and nothing stays open.
Descriptor flushed(const QString &file)
{
    Descriptor own(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC));
    if (own.fd() >= 0) {
        if (::fsync(own.fd()) != 0)
            throw refused(notSaved, file, errno);
        return own;
    }
    if (errno != EACCES && errno != EPERM)
        throw refused(notSaved, file, errno);
    const Descriptor folder(::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd() < 0 || ::syncfs(folder.fd()) != 0)
        throw refused(notSaved, file, errno);
    return own;
}

} // namespace

void syncFile(const QString &file)
{
    flushed(file);
}

void syncFolder(const QString &folder)
{
    const Descriptor own(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (own.fd() < 0 || ::fsync(own.fd()) != 0)
        throw refused(QStringLiteral("Impossibile salvare sul disco la cartella \"%1\"."), folder, errno);
}

QString durableRename(const QString &file, const QString &target)
{
    // Held open until the folder is flushed: what is flushed is the file renamed.
    const Descriptor kept = flushed(file);
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0)
        throw refused(QStringLiteral("Impossibile dare al file il nome \"%1\"."), target, errno);
    try {
        syncFolder(QFileInfo(target).absolutePath());
    } catch (const Error &e) {
        return e.text();
    }
    return {};
}

} // namespace velmora
