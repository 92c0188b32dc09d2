#pragma once

#include <QTemporaryDir>

namespace velmora::test {

// A Firebird server of the test's own, on a free port of loopback, made and
// run by scripts/fbserver as the user who runs the test: the test may stop
// it and start it again, as an office's server that is restarted.
class PrivateServer {
public:
    PrivateServer();
    // Run as the system user user (root only), as an office's server runs
    // as firebird: the files it makes are that user's.
    explicit PrivateServer(const QString &user);
    ~PrivateServer();
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    quint16 port() const { return m_port; }
    // "localhost/port", the server part of a connection string.
    QString host() const;
    // Before start(): SYSDBA's password (the tests' default otherwise), and
    // a server that refuses connections without wire encryption.
    void setSysdbaPassword(const QString &password) { m_sysdbaPassword = password; }
    void requireWireCrypt() { m_wireCrypt = QStringLiteral("Required"); }
    // The server process while it runs, 0 otherwise.
    qint64 pid() const;
    // True once it listens.
    bool start();
    void stop();
    // Stops it and starts it again with the configuration and users it has
    // now; true once it listens.
    bool restart();
    // The configuration the server reads at start.
    QString configFile() const;
    // The whole command that starts, stops or restarts this server, as the
    // user it runs as, for a script that another program runs; SYSDBA's
    // password, which only a first start needs, is not in it.
    QStringList command(const QString &verb) const;

private:
    bool script(const QString &verb);

    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QString m_user;
    QString m_sysdbaPassword;
    QString m_wireCrypt;
};

} // namespace velmora::test
