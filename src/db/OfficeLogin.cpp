#include "db/OfficeLogin.h"

#include "fb/Error.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::office {

namespace {

const QString userKey = QStringLiteral("ISC_USER");
const QString passwordKey = QStringLiteral("ISC_PASSWORD");
const QString setupCommand = QStringLiteral("sudo velmora-server-setup");

// Written whole under a temporary name with its final mode from the start,
// then put in place: never readable by others, not even for a moment.
void writePrivately(const QString &file, const QByteArray &content, mode_t mode)
{
    const QByteArray temporary = QFile::encodeName(file + QStringLiteral(".nuovo"));
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    const auto failed = [&file](int error) {
        return Error(QStringLiteral("Impossibile salvare la password dell'ufficio in %1: %2")
                         .arg(file, QString::fromLocal8Bit(std::strerror(error))));
    };
    if (fd < 0)
        throw failed(errno);
    const bool written = ::fchmod(fd, mode) == 0
                         && ::write(fd, content.constData(), static_cast<size_t>(content.size())) == content.size()
                         && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!written || ::rename(temporary.constData(), QFile::encodeName(file).constData()) != 0) {
        const int cause = written ? errno : error;
        ::unlink(temporary.constData());
        throw failed(cause);
    }
}

QString unquoted(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\'')) && value.endsWith(value.front()))
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QString officeUser()
{
    return QStringLiteral("VELMORA");
}

QString systemFile()
{
    const QString set = qEnvironmentVariable("VELMORA_CREDENTIALS");
    return set.isEmpty() ? QStringLiteral("/etc/velmora/ufficio.conf") : set;
}

QString userFile()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/velmora/ufficio.conf");
}

std::optional<fb::Login> readFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    fb::Login login;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        if (line.trimmed().startsWith(u'#') || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (key == userKey)
            login.user = unquoted(line.mid(equals + 1));
        else if (key == passwordKey)
            login.password = unquoted(line.mid(equals + 1));
    }
    if (login.user.isEmpty() || login.password.isEmpty())
        return std::nullopt;
    return login;
}

fb::Login publishedLogin()
{
    return {QStringLiteral("SYSDBA"), QStringLiteral("quillfern")};
}

Credentials credentials()
{
    const QString user = qEnvironmentVariable("ISC_USER");
    const QString password = qEnvironmentVariable("ISC_PASSWORD");
    if (!user.isEmpty() || !password.isEmpty()) {
        const fb::Login published = publishedLogin();
        return {{user.isEmpty() ? published.user : user, password.isEmpty() ? published.password : password},
                Source::Environment};
    }
    if (const auto login = readFile(systemFile()))
        return {*login, Source::SystemFile};
    if (const auto login = readFile(userFile()))
        return {*login, Source::UserFile};
    return {publishedLogin(), Source::Published};
}

QString store(const QString &password)
{
    const QByteArray content = QStringLiteral("# Velmora: accesso dell'ufficio al server Firebird\n%1=%2\n%3=%4\n")
                                   .arg(userKey, officeUser(), passwordKey, password)
                                   .toUtf8();
    const QString office = systemFile();
    const QFileInfo officeFolder(QFileInfo(office).absolutePath());
    if (officeFolder.isDir() && officeFolder.isWritable()) {
        writePrivately(office, content, 0640);
        return office;
    }
    const QString own = userFile();
    const QString folder = QFileInfo(own).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Impossibile creare la cartella %1 per la password dell'ufficio.").arg(folder));
    writePrivately(own, content, 0600);
    return own;
}

bool accepts(const QString &connection, const fb::Login &login)
{
    fb::Attachment att;
    try {
        att.attach(connection, login);
    } catch (const fb::Error &e) {
        if (e.loginRefused())
            return false;
        throw;
    }
    att.detach();
    return true;
}

bool openToPublished(const QString &connection)
{
    try {
        return accepts(connection, publishedLogin());
    } catch (const fb::Error &) {
        return false;
    }
}

QString passwordTitle()
{
    return QStringLiteral("Password dell'ufficio");
}

QString passwordPrompt()
{
    return QStringLiteral("Il server chiede la password dell'ufficio per Velmora.\n"
                          "Digitare la password dell'ufficio: sul server la mostra il comando\n"
                          "sudo grep ISC_PASSWORD %1")
        .arg(systemFile());
}

QString wrongPassword()
{
    return QStringLiteral("Password dell'ufficio non corretta: il server non l'ha accettata.\n"
                          "Digitarla di nuovo rispettando maiuscole e minuscole, come la mostra sul server il comando "
                          "sudo grep ISC_PASSWORD %1, oppure copiare su questa postazione il file %1 del server.")
        .arg(systemFile());
}

QString noPasswordGiven()
{
    return QStringLiteral("Password dell'ufficio non indicata: il programma non può collegarsi al server.\n"
                          "Copiare su questa postazione il file %1 del server, oppure riavviare il programma "
                          "e digitare la password.")
        .arg(systemFile());
}

QString refused(Source source)
{
    if (source == Source::Environment)
        return QStringLiteral("Il server non accetta l'utente e la password indicati dalle variabili ISC_USER e "
                              "ISC_PASSWORD di questa postazione: correggerle o toglierle.");
    return QStringLiteral("Il server non accetta la password dell'ufficio salvata nel file %1 di questa "
                          "postazione (forse è stata cambiata sul server con velmora-server-setup --new-password): "
                          "copiare di nuovo quel file dal server.")
        .arg(systemFile());
}

QString openServerWarning()
{
    return QStringLiteral("Attenzione: il server accetta ancora SYSDBA con la password pubblicata, chiunque in rete "
                          "può leggere e cambiare il database. Sul server eseguire: %1")
        .arg(setupCommand);
}

QString openServerNotice()
{
    return QStringLiteral("Server non protetto: eseguire %1").arg(setupCommand);
}

} // namespace velmora::office
