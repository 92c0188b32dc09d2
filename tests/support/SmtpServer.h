#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace velmora::test {

// One message as the test server received it.
struct ReceivedMail {
    QString from;   // envelope sender
    QStringList to; // envelope recipients
    QByteArray raw; // content as it came over the wire, dot-stuffing undone
    int connection = 0; // the connection it came over, counted from 1
};

enum class SmtpBehaviour {
    Normal,
    SilentAtGreeting, // accepts the connection and never says a word
    SilentAfterData,  // takes the message and never answers its final dot
};

struct SmtpServerSetup {
    QString user = QStringLiteral("segreteria");
    QString password = QStringLiteral("Pàss-w0rd");
    QString refusedRecipient; // answered with 550 when not empty
    SmtpBehaviour behaviour = SmtpBehaviour::Normal;
    bool startTls = false;    // offers STARTTLS, with a certificate of certificateAuthority()
    int port = 0;             // where it listens; 0 for a free port
    int stripStartTlsTo = 0;  // not a server: a relay to this port that strips the STARTTLS offer
    // A slow provider: seconds before every answer, more before the
    // greeting, and between the final dot and the answer to it.
    double answerDelay = 0;
    double greetDelay = 0;
    double acceptDelay = 0;
    int dropAtData = 0;       // the connection closes at this message (from 1), after its dot, unanswered and not kept
    int lifetimeSeconds = 120; // the server ends by itself after this, should the test never stop it
};

// The authority that signs the certificate of a server with startTls.
QString certificateAuthority();

// The SMTP server of the tests (smtp_server.py, aiosmtpd) on 127.0.0.1 and a
// free port for the life of this object. It accepts AUTH LOGIN for the
// setup's account only and requires it. Throws velmora::Error when the server
// does not start.
class SmtpServer {
public:
    explicit SmtpServer(SmtpServerSetup setup = {});
    ~SmtpServer();
    SmtpServer(const SmtpServer &) = delete;
    SmtpServer &operator=(const SmtpServer &) = delete;

    const SmtpServerSetup &setup() const { return m_setup; }
    int port() const { return m_port; }
    // Every message received so far, in the order of arrival.
    QList<ReceivedMail> messages() const;

private:
    SmtpServerSetup m_setup;
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};

} // namespace velmora::test
