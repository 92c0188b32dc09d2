/*
 * Drives oauth_servers.py as a child process that serves OAuth authorize and token endpoints over
 * HTTP, plus an SMTP port, on the loopback address. The constructor starts it and reads its first
 * line, two port numbers separated by a space. Each later query writes one command line to its
 * stdin and reads one JSON line back, so queries run one at a time. The destructor closes stdin so
 * the script can end on its own before it is killed. TestBrowser takes over http URLs opened
 * through QDesktopServices and records them; when following, it hands each one to oauth_browser.py
 * and keeps that script's output as the page.
 */
#include "OAuthServers.h"

#include "platform/Error.h"

#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <utility>

namespace velmora::test {

namespace {

// Debian's interpreter, which has python3-aiosmtpd.
const QString python = QStringLiteral("/usr/bin/python3");
const QString servers = QStringLiteral(VELMORA_TEST_SUPPORT_DIR "/oauth_servers.py");
const QString browser = QStringLiteral(VELMORA_TEST_SUPPORT_DIR "/oauth_browser.py");
constexpr int answerTimeoutMs = 15000;

// Waits up to 15 seconds in total, not per read, for a complete line. On timeout, readLine returns
// whatever partial text is buffered, possibly empty, which callers then see as port 0 or an empty
// JSON object.
QByteArray lineOf(QProcess &process)
{
    const QDeadlineTimer deadline(answerTimeoutMs);
    while (!process.canReadLine() && process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
    }
    return process.readLine().trimmed();
}

} // namespace

OAuthServers::OAuthServers(OAuthAccount account) : m_account(std::move(account))
{
    QStringList arguments{servers, QStringLiteral("--client-id"), m_account.clientId, QStringLiteral("--user"),
                          m_account.user};
    if (!m_account.clientSecret.isEmpty())
        arguments << QStringLiteral("--client-secret") << m_account.clientSecret;
    m_process.start(python, arguments);
    // value() on a missing part gives an empty array, so a short or empty line leaves a port at 0
    // and reaches the failure below.
    const QList<QByteArray> ports = lineOf(m_process).split(' ');
    m_httpPort = ports.value(0).toInt();
    m_smtpPort = ports.value(1).toInt();
    if (m_httpPort == 0 || m_smtpPort == 0) {
        m_process.kill();
        m_process.waitForFinished();
        throw Error(QStringLiteral("The OAuth test servers did not start: %1 %2")
                        .arg(m_process.errorString(), QString::fromUtf8(m_process.readAllStandardError())));
    }
}

OAuthServers::~OAuthServers()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString OAuthServers::authorizeUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/authorize").arg(m_httpPort);
}

QString OAuthServers::tokenUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/token").arg(m_httpPort);
}

QJsonObject OAuthServers::command(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
    m_process.waitForBytesWritten(answerTimeoutMs);
    return QJsonDocument::fromJson(lineOf(m_process)).object();
}

QStringList OAuthServers::refreshTokens()
{
    QStringList tokens;
    // Each query asks for the whole state again; a missing key gives an empty array or a zero
    // count.
    for (const QJsonValue &token : command(QStringLiteral("state")).value(QStringLiteral("refresh")).toArray())
        tokens << token.toString();
    return tokens;
}

int OAuthServers::grants(const QString &kind)
{
    return command(QStringLiteral("state")).value(QStringLiteral("grants")).toObject().value(kind).toInt();
}

int OAuthServers::logins(const QString &kind)
{
    return command(QStringLiteral("state")).value(QStringLiteral("logins")).toObject().value(kind).toInt();
}

QList<QStringList> OAuthServers::mails()
{
    QList<QStringList> result;
    for (const QJsonValue &mail : command(QStringLiteral("state")).value(QStringLiteral("mails")).toArray()) {
        QStringList to;
        for (const QJsonValue &address : mail.toObject().value(QStringLiteral("to")).toArray())
            to << address.toString();
        result << to;
    }
    return result;
}

TestBrowser::TestBrowser(bool follow) : m_follow(follow)
{
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
}

TestBrowser::~TestBrowser()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    if (m_visit) {
        m_visit->kill();
        m_visit->waitForFinished();
    }
}

QUrl TestBrowser::redirect() const
{
    if (m_opened.isEmpty())
        return {};
    // Only the most recent URL counts: its redirect_uri query item, fully decoded, becomes the
    // result, and with no URL opened the result is an empty URL.
    return QUrl(QUrlQuery(m_opened.last()).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
}

void TestBrowser::openUrl(const QUrl &url)
{
    m_opened << url;
    if (!m_follow)
        return;
    // Runs on its own while the program's event loop answers the redirect.
    m_visited = false;
    m_visit = std::make_unique<QProcess>();
    connect(m_visit.get(), &QProcess::finished, this, [this] {
        m_page = QString::fromUtf8(m_visit->readAllStandardOutput());
        m_visited = true;
    });
    m_visit->start(python, {browser, url.toString(QUrl::FullyEncoded)});
}

} // namespace velmora::test
