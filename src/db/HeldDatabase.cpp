#include "db/HeldDatabase.h"

#include "db/WorkFile.h"
#include "platform/DurableFile.h"
#include "platform/Error.h"
#include "platform/SharedFolder.h"
#include "platform/TreeFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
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

// What the restore made: a regular file with one name, written since the
// restore began. Anything else in its place was put there by someone else.
bool madeSince(const struct stat &st, time_t since)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_mtim.tv_sec + 1 >= since;
}

// The text that tells how to give the restored file the group and rights of
// the one it replaces, when it could not be done here (a server's file,
// which only root may hand over); empty when it has them.
QString shareNotice(const QString &file, const struct stat &was, const struct stat &now)
{
    const mode_t groupRights = was.st_mode & S_IRWXG;
    if (now.st_gid == was.st_gid && (now.st_mode & groupRights) == groupRights)
        return {};
    return QStringLiteral("Il database ripristinato non ha potuto prendere il gruppo \"%2\" e i permessi del "
                          "precedente: il server Firebird lo ha creato come suo. Finché non si rimedia, solo il "
                          "server può aprirlo. Per rimediare, un amministratore esegua sulla postazione server:\n"
                          "sudo chgrp %2 \"%1\" && sudo chmod %3 \"%1\"")
        .arg(file, groupName(was.st_gid), QString::number(was.st_mode & 07777, 8));
}

} // namespace

HeldDatabase::HeldDatabase(const QString &file) : m_file(file), m_since(::time(nullptr))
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
    const QString notOurs = QStringLiteral("Il file ripristinato \"%1\" è stato sostituito da un altro file durante il "
                                           "ripristino: il database non è stato toccato. Ripetere il ripristino e "
                                           "controllare chi scrive nella cartella.")
                                .arg(replacement);
    struct stat was {};
    const bool model = m_fd >= 0 && ::fstat(m_fd, &was) == 0;
    QString notice;
    const TreeFile file(replacement);
    if (file.opened()) {
        if (!madeSince(file.status(), m_since))
            throw Error(notOurs);
        if (model && !file.shareAs(was))
            notice = shareNotice(m_file, was, file.status());
        file.sync(replacement);
    } else if (file.error() == EACCES || file.error() == EPERM) {
        // The server's own file, which this user may not read: it keeps
        // what the engine gave it, and is flushed with its file system.
        struct stat now {};
        if (::lstat(QFile::encodeName(replacement).constData(), &now) != 0 || !madeSince(now, m_since))
            throw Error(notOurs);
        if (model)
            notice = shareNotice(m_file, was, now);
        syncFile(replacement);
    } else if (file.error() == ELOOP || file.error() == EINVAL) {
        throw Error(notOurs);
    } else {
        throw Error(refusal(QStringLiteral("Impossibile aprire il database ripristinato \"%1\"."), replacement,
                            file.error()));
    }
    if (std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(m_file).constData()) != 0)
        throw Error(refusal(QStringLiteral("Impossibile sostituire il database \"%1\" con quello ripristinato."),
                            m_file, errno));
    // From here on the restored database is in place: whatever fails now
    // is told, not taken for a restore not done.
    try {
        syncFolder(QFileInfo(m_file).absolutePath());
    } catch (const Error &e) {
        const QString unflushed =
            QStringLiteral("Il database è stato ripristinato, ma il sistema non ha confermato di averlo salvato sul "
                           "disco: se il computer si spegnesse di colpo (per esempio per un'interruzione di corrente) "
                           "potrebbe tornare il database di prima. Controllare il disco e, in caso di dubbio, "
                           "ripetere il ripristino.\n")
            + e.text();
        notice = notice.isEmpty() ? unflushed : notice + QStringLiteral("\n\n") + unflushed;
    }
    return notice;
}

} // namespace velmora
