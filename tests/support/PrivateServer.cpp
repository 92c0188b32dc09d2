#include "PrivateServer.h"

#include <QFile>
#include <QProcess>

#include <pwd.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::test {

namespace {

// A port that nothing listens on at this moment.
quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

} // namespace

PrivateServer::PrivateServer() : m_port(freePort())
{
}

PrivateServer::PrivateServer(const QString &user) : m_port(freePort()), m_user(user)
{
    const passwd *pw = ::getpwnam(user.toLocal8Bit().constData());
    if (pw)
        ::chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid);
}

PrivateServer::~PrivateServer()
{
    stop();
}

QString PrivateServer::host() const
{
    return QStringLiteral("localhost/%1").arg(m_port);
}

bool PrivateServer::start()
{
    return script(QStringLiteral("start"));
}

void PrivateServer::stop()
{
    script(QStringLiteral("stop"));
}

qint64 PrivateServer::pid() const
{
    QFile file(m_dir.filePath(QStringLiteral("server/server.pid")));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

bool PrivateServer::restart()
{
    return script(QStringLiteral("restart"));
}

QString PrivateServer::configFile() const
{
    return m_dir.filePath(QStringLiteral("server/root/firebird.conf"));
}

QStringList PrivateServer::command(const QString &verb) const
{
    QStringList env{QStringLiteral("env"), QStringLiteral("VELMORA_FBSERVER_PORT=%1").arg(m_port),
                    QStringLiteral("VELMORA_FBSERVER_DIR=") + m_dir.filePath(QStringLiteral("server"))};
    if (!m_user.isEmpty())
        env << QStringLiteral("HOME=") + m_dir.path();
    if (!m_wireCrypt.isEmpty())
        env << QStringLiteral("VELMORA_FBSERVER_WIRECRYPT=") + m_wireCrypt;
    const QStringList script = env + QStringList{QStringLiteral("bash"),
                                                 QStringLiteral(VELMORA_SOURCE_DIR "/scripts/fbserver"), verb};
    if (m_user.isEmpty())
        return script;
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=") + m_user, QStringLiteral("--regid=") + m_user,
                       QStringLiteral("--init-groups"), QStringLiteral("--")}
           + script;
}

bool PrivateServer::script(const QString &verb)
{
    QProcess p;
    // SYSDBA's password goes through the environment: it is not the
    // business of a command line.
    if (!m_sysdbaPassword.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_PASSWORD"), m_sysdbaPassword);
        p.setProcessEnvironment(env);
    }
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    const QStringList line = command(verb);
    p.start(line.first(), line.mid(1));
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace velmora::test
