#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::mail {

// A plain-text message: one sender, a recipient text, a subject and a body,
// and any further parts after the body (a calendar event, a file). The MIME
// form is made at each toWire(), with a fresh Date and a fresh Message-ID
// unless one was given.
class MailMessage {
public:
    void setSender(const QString &address, const QString &displayName);
    // The text goes into the To header as it is; the envelope takes the
    // addresses found in it (see splitAddresses).
    void setRecipients(const QString &text);
    void setSubject(const QString &subject);
    // The body's lines are lines(text); each goes on the wire ending in CRLF.
    void setBody(const QString &text);
    // A part after the body, as the file named: contentType is the whole
    // Content-Type value ("text/calendar; charset=UTF-8; method=PUBLISH").
    // With parts the message is multipart/mixed, the body its first part
    // as it would be alone.
    void addPart(const QByteArray &contentType, const QByteArray &data, const QString &fileName);
    // The Message-ID, angle brackets included: a message sent again after
    // an interruption keeps the one it had, so that it can be told apart
    // from a new one.
    void setMessageId(const QByteArray &id);

    const QString &senderAddress() const { return m_senderAddress; }
    QStringList recipientAddresses() const;

    // Headers and quoted-printable UTF-8 body, every line ending in CRLF.
    QByteArray toWire() const;

private:
    QString m_senderAddress;
    QString m_senderName;
    QString m_recipients;
    QString m_subject;
    QString m_body;
    QByteArray m_messageId;
    struct Part {
        QByteArray contentType;
        QByteArray data;
        QString fileName;
    };
    QList<Part> m_parts;
};

} // namespace velmora::mail
