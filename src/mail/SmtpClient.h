#pragma once

#include "MailMessage.h"
#include "platform/Error.h"

#include <QString>

#include <functional>
#include <memory>

namespace velmora::mail {

// A server that offers no encrypted connection where one is required: the
// password was not sent.
class NoEncryption : public Error {
public:
    using Error::Error;
};

// The server refused this message (its sender, a recipient or its content)
// with a reply of its own: the connection may still carry other messages.
class Refused : public Error {
public:
    using Error::Error;
};

// The server refused the login: the password, or the access token (which
// a new one from the provider may replace).
class LoginRefused : public Error {
public:
    using Error::Error;
};

// Sends messages over one SMTP connection for as long as the server keeps
// it: the opening once (greeting, STARTTLS or implicit TLS on port 465,
// login by the LOGIN mechanism), then sender, recipients and data for each
// message; close(), the destructor or a change of the server, the account or
// the encryption rules says goodbye. With a user name the
// password never goes out in clear: a server that offers no STARTTLS, or a
// path that strips the offer, ends the exchange, unless sending in clear is
// allowed. With an access token in place of the password the login is
// XOAUTH2, and over TLS only.
class SmtpClient {
public:
    static constexpr int defaultPort = 25;
    // Bounds that fit a slow provider or a slow school line: the whole
    // opening, each answer after it, and one message's whole exchange.
    static constexpr int openingTimeoutMs = 60000;
    static constexpr int answerTimeoutSeconds = 30;
    static constexpr int defaultTimeoutMs = 110000;

    SmtpClient();
    ~SmtpClient();
    SmtpClient(SmtpClient &&) noexcept;
    SmtpClient &operator=(SmtpClient &&) noexcept;

    void setHost(const QString &host);
    void setPort(int port);
    void setUser(const QString &user);
    void setPassword(const QString &password);
    // An OAuth 2.0 access token for the user name, in place of the password:
    // the login is XOAUTH2, and the exchange needs TLS whatever
    // setAllowPlain says. Empty for the password.
    void setBearer(const QString &accessToken);
    // Lets the exchange go on without TLS where the server offers none.
    void setAllowPlain(bool allow);
    // The server offered TLS on an earlier send: it is required again,
    // whatever setAllowPlain says, and its absence is told as suspect.
    void setOfferedTlsBefore(bool offered);
    // A file of the certificates to trust in place of the system's (an
    // office whose server has a certificate of its own authority); empty
    // for the system's.
    void setCertificateAuthority(const QString &file);
    // Bound on one message's whole exchange, the opening included when it
    // needs one (positive).
    void setTimeoutMs(int milliseconds);
    // Asked again and again during the exchange; true ends it at once (the
    // program is ending).
    void setGiveUp(std::function<bool()> giveUp);
    // Told once the whole message has been handed over, its final dot to
    // follow: from then on the server may take it without this client
    // hearing so.
    void setDataSent(std::function<void()> dataSent);

    // Returns the server's reply to the message ("250 ..."). Throws
    // velmora::Error on any failure, with libcurl's text and, when there is
    // one, the server's refusing reply; Refused when the server refused this
    // message; NoEncryption where TLS was required and not offered;
    // LoginRefused where the server refused the login. A sender
    // address with a control character (a line break would add headers) is
    // refused before any connection.
    QString send(const MailMessage &message);
    // The last message sent went over TLS.
    bool encrypted() const { return m_encrypted; }
    // Ends the connection, if one is open, within the bound of one answer.
    void close();

private:
    // A setting of the connection itself: a connection open with another
    // value (in clear where TLS is now required, say) is closed first.
    template <class T>
    void setConnection(T &setting, const T &value);
    // Ends the connection without a goodbye.
    void cut();

    struct Session;
    std::unique_ptr<Session> m_session;
    QString m_host;
    int m_port = defaultPort;
    QString m_user;
    QString m_password;
    QString m_bearer;
    bool m_allowPlain = false;
    bool m_offeredTlsBefore = false;
    QString m_certificateAuthority;
    bool m_encrypted = false;
    int m_timeoutMs = defaultTimeoutMs;
    std::function<bool()> m_giveUp = [] { return false; };
    std::function<void()> m_dataSent;
};

} // namespace velmora::mail
