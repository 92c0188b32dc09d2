/*
 * Turns a queue mail's outcome into three things: the line a window shows, the key of its queue
 * row, and a compact JSON line that carries it between threads. toLine and fromLine mirror each
 * other field by field. MailLines keeps one line per key, which the latest outcome replaces in
 * place, and adds the retry note while any mail still waits.
 */
#include "alarms/MailOutcome.h"

#include "db/Statements.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace velmora {

QString MailOutcome::line() const
{
    switch (kind) {
    case Kind::Sent:
        return QStringLiteral("MAIL: inviata a ") + address;
    case Kind::Failed:
        return QStringLiteral("ERRORE INVIO MAIL: ") + text;
    case Kind::NotTried:
        return QStringLiteral("MAIL: ") + text;
    case Kind::GivenUp:
        return QStringLiteral("MAIL: non inviata: ") + text;
    case Kind::MaybeSent:
        return QStringLiteral("MAIL: forse inviata: ") + text;
    }
    return {};
}

QString MailOutcome::key() const
{
    return keyOf(deadline, date, time);
}

QString MailOutcome::keyOf(qint64 deadline, const QDate &date, const QString &time)
{
    // Deadline, date as sql::dateText writes it, and time, joined by '|': deadline 42 at "08:30"
    // ends in "|08:30".
    return QString::number(deadline) + QLatin1Char('|') + sql::dateText(date) + QLatin1Char('|') + time;
}

QString MailOutcome::toLine() const
{
    // The deadline goes as a string because JSON numbers are doubles and would lose qint64 values
    // beyond 2^53; kind goes as its enum integer.
    const QJsonObject fields{{QStringLiteral("kind"), static_cast<int>(kind)},
                             {QStringLiteral("deadline"), QString::number(deadline)},
                             {QStringLiteral("date"), date.toString(Qt::ISODate)},
                             {QStringLiteral("time"), time},
                             {QStringLiteral("address"), address},
                             {QStringLiteral("text"), text},
                             {QStringLiteral("encryption"), encryptionMissing}};
    return QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact));
}

MailOutcome MailOutcome::fromLine(const QString &line)
{
    const QJsonObject fields = QJsonDocument::fromJson(line.toUtf8()).object();
    MailOutcome outcome;
    // A missing kind reads as 0, which is Sent; missing strings come back empty and the date
    // invalid.
    outcome.kind = static_cast<Kind>(fields.value(QStringLiteral("kind")).toInt());
    // Text that is not a number gives 0.
    outcome.deadline = fields.value(QStringLiteral("deadline")).toString().toLongLong();
    outcome.date = QDate::fromString(fields.value(QStringLiteral("date")).toString(), Qt::ISODate);
    outcome.time = fields.value(QStringLiteral("time")).toString();
    outcome.address = fields.value(QStringLiteral("address")).toString();
    outcome.text = fields.value(QStringLiteral("text")).toString();
    outcome.encryptionMissing = fields.value(QStringLiteral("encryption")).toBool();
    return outcome;
}

void MailLines::set(const MailOutcome &outcome)
{
    // retried is taken from this outcome, so the retry note follows each mail's latest kind.
    const Line line{outcome.key(), outcome.line(), outcome.retried()};
    const auto same = std::find_if(m_lines.begin(), m_lines.end(), [&](const Line &l) { return l.key == line.key; });
    // Replacing keeps the mail's first position: Failed then Sent for one key leaves a single
    // "inviata" line.
    if (same != m_lines.end())
        *same = line;
    else
        m_lines << line;
}

QString MailLines::text() const
{
    QStringList lines;
    bool waiting = false;
    for (const Line &l : m_lines) {
        lines << l.text;
        waiting = waiting || l.retried;
    }
    // The note is added once, after all lines, when at least one mail's latest outcome is retried.
    if (waiting)
        lines << m_retryNote;
    return lines.join(QLatin1Char('\n'));
}

} // namespace velmora
