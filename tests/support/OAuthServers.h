#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <memory>

namespace velmora::test {

struct OAuthAccount {
    QString clientId = QStringLiteral("velmora-ufficio");
    QString clientSecret;   // asked at the token endpoint when not empty, as Google does
    QString user = QStringLiteral("segreteria@scuola.example");
};

// The provider of the tests (oauth_servers.py) on 127.0.0.1 for the life of
// this object: its authorization server (the authorize redirect, the code
// and refresh grants with rotation, checking PKCE, the redirect and the
// client) and its SMTP server (STARTTLS with the tests' authority, XOAUTH2
// only, with a token it issued and that has not expired). Throws
// velmora::Error when it does not start.
class OAuthServers {
public:
    explicit OAuthServers(OAuthAccount account = {});
    ~OAuthServers();
    OAuthServers(const OAuthServers &) = delete;
    OAuthServers &operator=(const OAuthServers &) = delete;

    const OAuthAccount &account() const { return m_account; }
    QString authorizeUrl() const;
    QString tokenUrl() const;
    int smtpPort() const { return m_smtpPort; }

    // One command ("expire", "revoke", "tamper-state", "deny", "state") and
    // the server's answer.
    QJsonObject command(const QString &line);
    // The refresh tokens still good.
    QStringList refreshTokens();
    // How many grants of the kind ("authorization_code", "refresh_token",
    // "refused") and logins ("accepted", "refused") the servers saw.
    int grants(const QString &kind);
    int logins(const QString &kind);
    // The envelope recipients of every mail received, one list a mail.
    QList<QStringList> mails();

private:
    OAuthAccount m_account;
    QProcess m_process;
    int m_httpPort = 0;
    int m_smtpPort = 0;
};

// The system's browser while it lives: opening an http address runs
// oauth_browser.py, which follows the provider's redirect back to the
// program, as a user's browser does once the user signed in. With `follow`
// false it only records the address, as a browser that the user closed.
class TestBrowser : public QObject {
    Q_OBJECT
public:
    explicit TestBrowser(bool follow = true);
    ~TestBrowser() override;

    QList<QUrl> opened() const { return m_opened; }
    // The redirect address of the last sign-in the program opened.
    QUrl redirect() const;
    // The HTTP status and page where the last visit ended, once it ended.
    QString page() const { return m_page; }
    bool visited() const { return m_visited; }

public Q_SLOTS:
    void openUrl(const QUrl &url);

private:
    bool m_follow;
    QList<QUrl> m_opened;
    std::unique_ptr<QProcess> m_visit;
    QString m_page;
    bool m_visited = false;
};

} // namespace velmora::test
