#include "RedirectListener.h"

#include "platform/Error.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace velmora::mail::oauth {

namespace {

// A request line and its headers; the redirect has no body.
constexpr qsizetype largestRequest = 16 * 1024;
// Used only to word the timeout message.
constexpr int minuteMs = 60000;
// The blank line that ends the header block.
const QByteArray requestEnd = QByteArrayLiteral("\r\n\r\n");

QString page(const QString &title, const QString &text)
{
    // The title and text go in without HTML escaping; callers pass only fixed texts.
    return QStringLiteral("<!DOCTYPE html><html lang=\"it\"><head><meta charset=\"utf-8\"><title>Velmora</title></head>"
                          "<body><h1>%1</h1><p>%2</p></body></html>")
        .arg(title, text);
}

QString statusText(int status)
{
    // Only 200, 400 and 404 are sent, so the default serves 404.
    switch (status) {
    case 200: return QStringLiteral("OK");
    case 400: return QStringLiteral("Bad Request");
    default: return QStringLiteral("Not Found");
    }
}

// A value of the query as the provider meant it: form encoding writes a
// blank as '+'.
QString valueOf(const QUrlQuery &query, const char *name)
{
    // The value is taken still encoded so that a literal '+' can be told from "%2B". For example,
    // "a+b%2Bc" gives "a b+c".
    QString value = query.queryItemValue(QLatin1String(name), QUrl::FullyEncoded);
    return QUrl::fromPercentEncoding(value.replace(QLatin1Char('+'), QLatin1Char(' ')).toLatin1());
}

QString boundText(int boundMs)
{
    // For example, 300000 gives "5 minuti", 90000 gives "90 secondi", and 1500 gives "1.5
    // secondi".
    return boundMs % minuteMs == 0 ? QStringLiteral("%1 minuti").arg(boundMs / minuteMs)
                                   : QStringLiteral("%1 secondi").arg(boundMs / 1000.0);
}

} // namespace

RedirectListener::RedirectListener(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    m_bound.setSingleShot(true);
    connect(m_server, &QTcpServer::newConnection, this, &RedirectListener::accept);
    connect(&m_bound, &QTimer::timeout, this, [this] {
        close();
        Q_EMIT failed(QStringLiteral("nessuna risposta dal browser entro %1: ripetere Accedi...")
                          .arg(boundText(static_cast<int>(m_bound.interval()))));
    });
}

void RedirectListener::listen(const QByteArray &state, int boundMs)
{
    // A new listen first stops any earlier server and timer. Port 0 asks for a free port.
    close();
    m_state = state;
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw Error(QStringLiteral("impossibile ricevere la risposta del browser su 127.0.0.1 (%1)")
                        .arg(m_server->errorString()));
    // The bound starts only once a port is held, so a failed listen leaves no timer running.
    m_bound.start(boundMs);
}

bool RedirectListener::isListening() const
{
    return m_server->isListening();
}

quint16 RedirectListener::port() const
{
    return m_server->serverPort();
}

QString RedirectListener::redirectUri() const
{
    return QStringLiteral("http://localhost:%1").arg(port());
}

void RedirectListener::close()
{
    m_bound.stop();
    // Stops new connections only. Sockets already accepted keep running until they are answered.
    m_server->close();
}

void RedirectListener::accept()
{
    // Drains every pending connection, since one signal may stand for several.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void RedirectListener::read(QTcpSocket *socket)
{
    // The whole request first: closing on unread bytes would reset the
    // connection before the browser shows the page.
    const QByteArray request = socket->peek(socket->bytesAvailable());
    if (!request.contains(requestEnd)) {
        // Above 16 KiB without the end of the headers, the request gets 400. Smaller partial
        // requests just wait.
        if (request.size() > largestRequest)
            answer(socket, 400, page(QStringLiteral("Richiesta non valida"), QString()));
        return;
    }
    socket->readAll();
    // For example, "GET /?code=abc&state=xyz HTTP/1.1" splits into three parts, and the target is
    // "/?code=abc&state=xyz".
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const QUrl target = line.size() == 3 ? QUrl::fromEncoded(line.at(1)) : QUrl();
    const QUrlQuery query(target);
    const bool redirect = query.hasQueryItem(QStringLiteral("code")) || query.hasQueryItem(QStringLiteral("error"));
    // Once the first redirect has closed the server, later ones on connections still open get 404.
    if (line.value(0) != "GET" || !redirect || !isListening()) {
        answer(socket, 404, page(QStringLiteral("Pagina non trovata"), QString()));
        return;
    }
    // One redirect only: whatever it says, no other is taken.
    close();
    const QString failedPage = page(QStringLiteral("Accesso non riuscito"),
                                    QStringLiteral("Tornare a Velmora, che spiega il motivo."));
    QString why;
    // The state is checked before error, so an error report with another state is reported as a
    // state mismatch.
    if (valueOf(query, "state").toLatin1() != m_state)
        why = QStringLiteral("la risposta arrivata al browser non corrisponde a questa richiesta di accesso "
                             "(state diverso): ripetere Accedi...");
    else if (const QString error = valueOf(query, "error").simplified(); !error.isEmpty())
        why = QStringLiteral("il fornitore non ha concesso l'accesso (%1)")
                  .arg((error + QStringLiteral(": ") + valueOf(query, "error_description").simplified()).left(300));
    // The code is read even after an error, but it is used only when no reason has been found.
    const QString code = valueOf(query, "code");
    if (why.isEmpty() && code.isEmpty())
        why = QStringLiteral("il browser non ha riportato il codice di accesso: ripetere Accedi...");
    if (!why.isEmpty()) {
        // The browser gets 200 with a generic page; the reason goes only to the program.
        answer(socket, 200, failedPage);
        Q_EMIT failed(why);
        return;
    }
    answer(socket, 200, page(QStringLiteral("Risposta ricevuta"),
                             QStringLiteral("Si può chiudere questa pagina e tornare a Velmora.")));
    Q_EMIT codeReceived(code);
}

void RedirectListener::answer(QTcpSocket *socket, int status, const QString &page)
{
    const QByteArray body = page.toUtf8();
    // Content-Length counts the UTF-8 bytes of the body. "Connection: close" tells the browser not
    // to reuse the socket.
    socket->write(QStringLiteral("HTTP/1.1 %1 %2\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: %3\r\n"
                                 "Cache-Control: no-store\r\nConnection: close\r\n\r\n")
                      .arg(status)
                      .arg(statusText(status))
                      .arg(body.size())
                      .toLatin1()
                  + body);
    // The disconnect takes effect after pending bytes are written; the disconnected signal then
    // deletes the socket.
    socket->disconnectFromHost();
}

} // namespace velmora::mail::oauth
