#pragma once

#include "db/Maintenance.h"
#include "db/OfficeLogin.h"
#include "support/ScopedVariable.h"
#include "support/PrivateServer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace velmora {
class Tdm;
}

namespace velmora::test {

// The group of the process, by name: the office's group of a scratch office.
QString ownGroup();
QByteArray readAll(const QString &file);

// An office: its server, its root with a database that SYSDBA made (one
// deadline in it), and the files of the setup command, all in a scratch
// folder. The server runs as serverUser when one is given (root only), and
// the root then belongs to group, as an office's does.
struct Office {
    explicit Office(const QString &sysdba, const QString &serverUser = {}, const QString &group = ownGroup());

    QTemporaryDir dir;
    PrivateServer server;
    QString group;
    QString serverUser;   // the user the server runs as
    QString root = dir.filePath(QStringLiteral("srv"));
    QString database = root + QStringLiteral("/Velmora/Database/Velmora.FDB");
    QString credentials = dir.filePath(QStringLiteral("etc/ufficio.conf"));
    QString sysdbaFile = dir.filePath(QStringLiteral("SYSDBA.password"));
    QString firebirdConf = dir.filePath(QStringLiteral("firebird.conf"));
    QString state = dir.filePath(QStringLiteral("stato"));
    QString output;

    QString connection() const { return server.host() + QLatin1Char(':') + database; }
    QString officePassword() const { return office::readFile(credentials).value_or(fb::Login{}).password; }
    // The password in SYSDBA's file, which may have no user's line.
    QString sysdbaPassword() const;
    void writeSysdbaFile(const QByteArray &content) const;

    // velmora-server-setup as far as it needs no system service, with the
    // options of this office, then more; prefix goes before it (a tracer).
    bool setUp(const QStringList &more = {}, const QStringList &prefix = {});
    // The arguments of the command for this office.
    QStringList options() const;
};

// Points the program at a credentials file, restored after.
struct CredentialsFile : ScopedVariable {
    explicit CredentialsFile(const QString &file) : ScopedVariable("VELMORA_CREDENTIALS", file.toUtf8()) {}
};

// Runs a service's job on the test's thread, to its end.
maintenance::Runner directRunner();

// The texts of the deadlines, in the order they were made.
QStringList deadlineTexts(Tdm &dm);

} // namespace velmora::test
