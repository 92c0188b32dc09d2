#include "OfficeServer.h"

#include "db/Fdm.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace velmora::test {

QString ownGroup()
{
    const group *g = ::getgrgid(::getgid());
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(::getgid());
}

QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace {

QString ownUser()
{
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
}

} // namespace

Office::Office(const QString &sysdba, const QString &user, const QString &officeGroup)
    : server(user), group(officeGroup), serverUser(user.isEmpty() ? ownUser() : user)
{
    server.setSysdbaPassword(sysdba);
    server.requireWireCrypt();
    const TempDatabase old;
    old.exec({QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) "
                             "VALUES ('12/10/2026', '10.30', 'Consegna registri', 'tutti')")});
    QDir().mkpath(QFileInfo(database).absolutePath());
    QFile::copy(old.file(), database);
    QFile conf(firebirdConf);
    if (conf.open(QIODevice::WriteOnly))
        conf.write("RemoteBindAddress = localhost\n#WireCrypt = Enabled\n");
    if (user.isEmpty())
        return;
    // A server of another user reaches the office's root, and owns the
    // database it made.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const passwd *pw = ::getpwnam(user.toLocal8Bit().constData());
    const struct group *g = ::getgrnam(officeGroup.toLocal8Bit().constData());
    if (pw && g) {
        ::chown(QFile::encodeName(database).constData(), pw->pw_uid, g->gr_gid);
        QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    }
}

QString Office::sysdbaPassword() const
{
    static const QRegularExpression line(QStringLiteral("^ISC_PASSWORD=\"?([^\"\n]*)\"?$"),
                                         QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(readAll(sysdbaFile))).captured(1);
}

void Office::writeSysdbaFile(const QByteArray &content) const
{
    QFile file(sysdbaFile);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

QStringList Office::options() const
{
    return {QStringLiteral("--no-system"),
            QStringLiteral("--root"),          root,
            QStringLiteral("--group"),         group,
            QStringLiteral("--server"),        server.host(),
            QStringLiteral("--server-user"),   serverUser,
            QStringLiteral("--firebird-conf"), firebirdConf,
            QStringLiteral("--sysdba-file"),   sysdbaFile,
            QStringLiteral("--credentials"),   credentials,
            QStringLiteral("--state-dir"),     state};
}

bool Office::setUp(const QStringList &more, const QStringList &prefix)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    p.setProcessEnvironment(env);
    const QStringList line =
        prefix + QStringList{QStringLiteral("bash"), QStringLiteral(VELMORA_SOURCE_DIR "/packaging/velmora-server-setup")}
        + options() + more;
    p.start(line.first(), line.mid(1));
    const bool ended = p.waitForFinished(120000);
    output = QString::fromUtf8(p.readAll());
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

maintenance::Runner directRunner()
{
    return [](const maintenance::Job &job) {
        const std::atomic<bool> stop{false};
        job([](const QString &) {}, stop);
        return true;
    };
}

QStringList deadlineTexts(Tdm &dm)
{
    fb::ResultSet rows;
    dm.open(rows, QStringLiteral("select scadenza from scadenze order by id"));
    QStringList texts;
    for (int r = 0; r < rows.rowCount(); ++r)
        texts << rows.value(r, 0).toString();
    return texts;
}

} // namespace velmora::test
