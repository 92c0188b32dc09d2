/*
 * Decodes a raw test message back into what a mail reader would show. decodeMail splits the head
 * from the body at the first blank line, unfolds continuation lines and decodes each field's value
 * with decodeHeaderText, then passes the body, or only the first part of a multipart body, to
 * decodeQuotedPrintable. mailbox splits an already decoded address field, while onlyCrlfLineEnds
 * and longestLine check the raw octets' line shape.
 */
#include "MimeDecode.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmora::test {

QString DecodedMail::field(const QByteArray &name) const
{
    for (const auto &[fieldName, value] : fields) {
        if (fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

int DecodedMail::count(const QByteArray &name) const
{
    int n = 0;
    for (const auto &entry : fields)
        n += entry.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return n;
}

QString decodeHeaderText(const QByteArray &value)
{
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(value);
    QString result;
    QByteArray pendingOctets; // adjacent words may split one character's octets
    qsizetype position = 0;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString between = text.mid(position, match.capturedStart() - position);
        // Octets of adjacent words are held back and decoded together, so a character split across
        // two words survives; any non-blank text between words flushes them first, while blank
        // text between words is dropped.
        if (pendingOctets.isEmpty() || !between.trimmed().isEmpty()) {
            result += QString::fromUtf8(pendingOctets) + between;
            pendingOctets.clear();
        }
        pendingOctets += QByteArray::fromBase64(match.captured(1).toLatin1());
        position = match.capturedEnd();
    }
    return result + QString::fromUtf8(pendingOctets) + text.mid(position);
}

QStringList decodeQuotedPrintable(const QByteArray &body)
{
    QByteArray joined = body;
    // Soft breaks are removed before escapes are read, so a line joined this way decodes as one
    // line.
    joined.replace("=\r\n", "");
    QByteArray octets;
    for (qsizetype i = 0; i < joined.size(); ++i) {
        // An '=' needs two following octets to be read as a hex escape; "=C3=A9" gives two octets,
        // decoded as one UTF-8 character after the loop.
        if (joined.at(i) == '=' && i + 2 < joined.size()) {
            octets += QByteArray::fromHex(joined.mid(i + 1, 2));
            i += 2;
        } else {
            octets += joined.at(i);
        }
    }
    QStringList lines = QString::fromUtf8(octets).split(QStringLiteral("\r\n"));
    // A body ending in CRLF would otherwise leave an empty last entry.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the ending of the last line
    return lines;
}

DecodedMail decodeMail(const QByteArray &raw)
{
    const qsizetype end = raw.indexOf("\r\n\r\n");
    QByteArray head = raw.left(end);
    // Unfolding keeps the space or tab that began the continuation line.
    head.replace("\r\n ", " ").replace("\r\n\t", "\t");
    DecodedMail mail;
    const QList<QByteArray> lines = head.split('\n');
    for (QByteArray line : lines) {
        // Lines are split on LF alone, so the CR of each CRLF is dropped here.
        line.chop(line.endsWith('\r') ? 1 : 0);
        const qsizetype colon = line.indexOf(':');
        mail.fields.append({line.left(colon), decodeHeaderText(line.mid(colon + 1).trimmed())});
    }
    // Skips the four octets of the blank line ending the head.
    QByteArray body = raw.mid(end + 4);
    // A message of several parts: the text is its first part.
    static const QRegularExpression boundary(QStringLiteral("^multipart/.*boundary=\"([^\"]+)\""));
    const QRegularExpressionMatch multipart = boundary.match(mail.field("Content-Type"));
    if (multipart.hasMatch()) {
        const QByteArray delimiter = "--" + multipart.captured(1).toLatin1();
        for (qsizetype at = body.indexOf(delimiter); at >= 0;) {
            // A part's headers start after the delimiter and its CRLF.
            const qsizetype headers = at + delimiter.size() + 2;
            const qsizetype next = body.indexOf(delimiter, headers);
            // The closing delimiter has no delimiter after it, so the loop ends there.
            if (next < 0)
                break;
            const qsizetype content = body.indexOf("\r\n\r\n", headers);
            const QByteArray partHead = body.mid(headers, content - headers);
            // The part's type is the value of its first header line, cut at its CR.
            mail.partTypes << QString::fromLatin1(partHead.mid(partHead.indexOf(':') + 1).split('\r').first().trimmed());
            if (mail.partTypes.size() == 1)
                mail.bodyLines = decodeQuotedPrintable(body.mid(content + 4, next - content - 4));
            at = next;
        }
        return mail;
    }
    mail.bodyLines = decodeQuotedPrintable(body);
    return mail;
}

Mailbox mailbox(const QString &field)
{
    const qsizetype open = field.lastIndexOf(u'<');
    Mailbox result{field.left(open).trimmed(), field.mid(open + 1).chopped(1)};
    if (result.name.startsWith(u'"') && result.name.endsWith(u'"')) {
        static const QRegularExpression escape(QStringLiteral("\\\\(.)"));
        // Strips the outer quotes, then turns each backslash pair into its second character, so \"
        // becomes ".
        result.name = result.name.mid(1, result.name.size() - 2).replace(escape, QStringLiteral("\\1"));
    }
    return result;
}

bool onlyCrlfLineEnds(const QByteArray &raw)
{
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // A CR is good only when directly followed by LF.
        if (raw.at(i) == '\r' && (i + 1 == raw.size() || raw.at(i + 1) != '\n'))
            return false;
        if (raw.at(i) == '\n' && (i == 0 || raw.at(i - 1) != '\r'))
            return false;
    }
    return true;
}

qsizetype longestLine(const QByteArray &raw)
{
    qsizetype longest = 0;
    for (const QByteArray &line : raw.split('\n'))
        longest = std::max(longest, line.size() - (line.endsWith('\r') ? 1 : 0));
    return longest;
}

} // namespace velmora::test
