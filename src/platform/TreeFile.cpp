#include "platform/TreeFile.h"

#include "platform/Error.h"
#include "platform/SharedFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {

TreeFile::TreeFile(const QString &path)
{
    // O_NONBLOCK: a pipe put in the file's place opens without waiting for
    // a writer, and is then refused.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    if (::fstat(m_fd, &m_status) != 0 || !S_ISREG(m_status.st_mode) || m_status.st_nlink != 1) {
        m_error = EINVAL;
        ::close(m_fd);
        m_fd = -1;
    }
}

TreeFile::~TreeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TreeFile::setMode(mode_t mode) const
{
    return m_fd >= 0 && ::fchmod(m_fd, mode) == 0;
}

bool TreeFile::shareAs(const struct stat &model) const
{
    return m_fd >= 0 && ::fchown(m_fd, static_cast<uid_t>(-1), model.st_gid) == 0
           && ::fchmod(m_fd, model.st_mode & 07777) == 0;
}

void TreeFile::sync(const QString &shownName) const
{
    if (m_fd >= 0 && ::fsync(m_fd) == 0)
        return;
    const int error = m_fd >= 0 ? errno : m_error;
    throw Error(folderRefusal(QStringLiteral("Impossibile salvare sul disco il file \"%1\".").arg(shownName),
                              QFileInfo(shownName).absolutePath(), QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace velmora
