#include "platform/SharedFolder.h"

#include "platform/Error.h"
#include "platform/TreeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

QString folderRefusal(const QString &failed, const QString &folder, const QString &cause)
{
    return failed + QLatin1Char('\n')
           + QStringLiteral("Controllare la cartella \"%1\" e i suoi permessi: l'utente che avvia il programma deve "
                            "poterci leggere e scrivere e, dove le cartelle di Velmora sono condivise con un gruppo, "
                            "farne parte (chi vi è appena stato aggiunto deve uscire dalla sessione e rientrare). "
                            "Controllare anche che il disco non sia pieno.")
                 .arg(QDir::toNativeSeparators(folder))
           + QLatin1Char('\n') + cause;
}

void makeSharedFolder(const QString &folder)
{
    const QString target = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const auto refused = [&target](const QString &made, int error) {
        return Error(folderRefusal(QStringLiteral("Impossibile creare la cartella \"%1\".").arg(QDir::toNativeSeparators(target)),
                                   QFileInfo(made).absolutePath(), QString::fromLocal8Bit(std::strerror(error))));
    };
    QStringList missing;
    for (QString f = target; !QFileInfo::exists(f); f = QFileInfo(f).absolutePath()) {
        missing.prepend(f);
        if (f == QFileInfo(f).absolutePath())
            break;
    }
    for (const QString &made : missing) {
        const QByteArray path = QFile::encodeName(made);
        if (::mkdir(path.constData(), S_IRWXU | S_IRWXG) != 0) {
            if (errno != EEXIST)
                throw refused(made, errno);
            continue;
        }
        // mkdir() leaves out what the umask forbids, and the set-group bit.
        // Given on the folder just made, not on whatever a member of the
        // group may have put under its name since.
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ::fchmod(fd, S_IRWXU | S_IRWXG | S_ISGID);
            ::close(fd);
        }
    }
    if (!QFileInfo(target).isDir())
        throw refused(target, ENOTDIR);
}

void shareFile(const QString &file)
{
    const TreeFile opened(file);
    if (opened.opened() && opened.status().st_uid == ::geteuid())
        opened.setMode(S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP);
}

} // namespace velmora
