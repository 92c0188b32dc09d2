#include "MailMessage.h"

#include "Addresses.h"
#include "HeaderField.h"
#include "MailDate.h"
#include "MessageId.h"
#include "QuotedPrintable.h"
#include "TextLines.h"

#include <QDateTime>
#include <QUuid>

namespace velmora::mail {

namespace {

// The recipient text is kept as typed; only a line break in it could end the
// header early, so it becomes a space. Long texts fold at their own spaces.
QByteArray toField(const QString &recipients)
{
    QString text = recipients;
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return foldedField("To", text.toUtf8().split(' '));
}

const QByteArray bodyType = "Content-Type: text/plain; charset=UTF-8\r\n"
                            "Content-Transfer-Encoding: quoted-printable\r\n";

// "=_" stands in neither quoted-printable nor base64: no part can hold the boundary.
QByteArray newBoundary()
{
    return "=_velmora_" + QUuid::createUuid().toByteArray(QUuid::Id128);
}

// Base64 in lines of 76 characters, each ending in CRLF.
QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / 38 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

// A file name as a quoted parameter; only its ASCII letters, digits and
// punctuation are kept.
QByteArray quotedName(const QString &name)
{
    QByteArray out;
    for (const QChar c : name)
        if (c.unicode() > 32 && c.unicode() < 127 && c != u'"' && c != u'\\')
            out += char(c.unicode());
    return '"' + out + '"';
}

} // namespace

void MailMessage::setSender(const QString &address, const QString &displayName)
{
    m_senderAddress = address;
    m_senderName = displayName;
}

void MailMessage::setRecipients(const QString &text)
{
    m_recipients = text;
}

void MailMessage::setSubject(const QString &subject)
{
    m_subject = subject;
}

void MailMessage::setBody(const QString &text)
{
    m_body = text;
}

void MailMessage::addPart(const QByteArray &contentType, const QByteArray &data, const QString &fileName)
{
    m_parts.append({contentType, data, fileName});
}

void MailMessage::setMessageId(const QByteArray &id)
{
    m_messageId = id;
}

QStringList MailMessage::recipientAddresses() const
{
    return splitAddresses(m_recipients);
}

QByteArray MailMessage::toWire() const
{
    QByteArray wire;
    wire += "Date: " + mailDate(QDateTime::currentDateTime()) + "\r\n";
    wire += mailboxField("From", m_senderName, m_senderAddress);
    wire += toField(m_recipients);
    wire += textField("Subject", m_subject);
    wire += "Message-ID: " + (m_messageId.isEmpty() ? newMessageId(m_senderAddress) : m_messageId) + "\r\n";
    wire += "MIME-Version: 1.0\r\n";
    const QByteArray boundary = newBoundary();
    if (!m_parts.isEmpty())
        wire += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n--" + boundary + "\r\n";
    wire += bodyType;
    wire += "\r\n";
    for (const QString &line : lines(m_body))
        wire += quotedPrintableLine(line.toUtf8());
    for (const Part &part : m_parts) {
        const QByteArray name = quotedName(part.fileName);
        wire += "--" + boundary + "\r\n";
        wire += "Content-Type: " + part.contentType + "; name=" + name + "\r\n";
        wire += "Content-Disposition: attachment; filename=" + name + "\r\n";
        wire += "Content-Transfer-Encoding: base64\r\n\r\n";
        wire += base64Lines(part.data);
    }
    if (!m_parts.isEmpty())
        wire += "--" + boundary + "--\r\n";
    return wire;
}

} // namespace velmora::mail
