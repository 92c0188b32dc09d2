#include "db/HeldDatabase.h"

#include "db/WorkFile.h"
#include "platform/DurableFile.h"
#include "platform/Error.h"
#include "platform/SharedFolder.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

QString refusal(const QString &what, const QString &file, int error)
{
    return folderRefusal(what.arg(file), QFileInfo(file).absolutePath(), QString::fromLocal8Bit(std::strerror(error)));
}

// A restore of another program is under way on this folder: its scratch
// file is there, and it is not one left behind.
bool restoreRunning(const QString &file)
{
    const QStringList running = WorkFile::inUse(QFileInfo(file).absolutePath());
    return std::any_of(running.cbegin(), running.cend(), [](const QString &f) {
        return QFileInfo(f).fileName().startsWith(QLatin1String("velmora-ripristino."));
    });
}

QString groupName(gid_t gid)
{
    const group *g = ::getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

// The replacement gives the group of the file it replaces what the file
// gave it, or the text that tells how to make it so.
QString shareNotice(const QString &replacement, const QString &model)
{
    struct stat was {};
    struct stat now {};
    if (::stat(QFile::encodeName(model).constData(), &was) != 0)
        return {};
    if (shareAs(replacement, model))
        return {};
    if (::stat(QFile::encodeName(replacement).constData(), &now) != 0)
        return {};
    const mode_t groupRights = was.st_mode & S_IRWXG;
    if (now.st_gid == was.st_gid && (now.st_mode & groupRights) == groupRights)
        return {};
    return QStringLiteral("Il database ripristinato non ha potuto prendere il gruppo \"%2\" e i permessi del "
                          "precedente: il server Firebird lo ha creato come suo. Finché non si rimedia, solo il "
                          "server può aprirlo. Per rimediare, un amministratore esegua sulla postazione server:\n"
                          "sudo chgrp %2 \"%1\" && sudo chmod %3 \"%1\"")
        .arg(model, groupName(was.st_gid), QString::number(was.st_mode & 07777, 8));
}

} // namespace

HeldDatabase::HeldDatabase(const QString &file) : m_file(file)
{
    m_fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        if (errno == ENOENT)
            return;
        throw Error(refusal(QStringLiteral("Impossibile aprire il database \"%1\"."), file, errno));
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return;
    const int error = errno;
    ::close(m_fd);
    m_fd = -1;
    if (error == EWOULDBLOCK && restoreRunning(file))
        throw Error(QStringLiteral("È già in corso un ripristino del database \"%1\": attendere che finisca, "
                                   "poi riprovare.")
                        .arg(file));
    if (error == EWOULDBLOCK)
        throw Error(QStringLiteral("Il database \"%1\" è aperto da un'altra postazione o da un altro programma: "
                                   "chiudere Velmora sulle altre postazioni e riprovare.")
                        .arg(file));
    throw Error(refusal(QStringLiteral("Impossibile aprire il database \"%1\"."), file, error));
}

HeldDatabase::~HeldDatabase()
{
    // Closing lets go of the lock; a replaced file goes with it.
    if (m_fd >= 0)
        ::close(m_fd);
}

QString HeldDatabase::replaceWith(const QString &replacement)
{
    const QString notice = m_fd >= 0 ? shareNotice(replacement, m_file) : QString();
    syncFile(replacement);
    if (std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(m_file).constData()) != 0)
        throw Error(refusal(QStringLiteral("Impossibile sostituire il database \"%1\" con quello ripristinato."),
                            m_file, errno));
    syncFolder(QFileInfo(m_file).absolutePath());
    return notice;
}

} // namespace velmora
