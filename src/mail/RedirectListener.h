#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

namespace velmora::mail::oauth {

// Where the browser brings the provider's answer back to this program
// (RFC 8252, loopback redirect): 127.0.0.1 on a free port, driven by the
// event loop. It takes one redirect, the first request that carries a code
// or an error, checks its state, answers the browser with a short page and
// stops listening; other requests (the browser's icon) get "not found".
// It stops by itself after its bound.
class RedirectListener : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultBoundMs = 5 * 60 * 1000;

    explicit RedirectListener(QObject *parent = nullptr);

    // Listens for the redirect that carries this state. Throws
    // velmora::Error when no port can be had.
    void listen(const QByteArray &state, int boundMs = defaultBoundMs);
    bool isListening() const;
    quint16 port() const;
    // The redirect address the provider is given: "localhost", which both
    // providers accept on any port for a desktop program's registration.
    QString redirectUri() const;
    // Stops listening, without a signal; pages already answered still go out.
    void close();

Q_SIGNALS:
    void codeReceived(const QString &code);
    // The answer was an error, carried another state, or did not come within
    // the bound. In Italian, without any code in it.
    void failed(const QString &text);

private:
    void accept();
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket, int status, const QString &page);

    QTcpServer *m_server;
    QTimer m_bound;
    QByteArray m_state;
};

} // namespace velmora::mail::oauth
