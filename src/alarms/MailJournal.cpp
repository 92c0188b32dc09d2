/*
 * Keeps an append-only file of JSON lines, one for each phase of a Message-ID. record and told
 * append to it, and pending folds it back into the latest phase of each mail not yet told. Each
 * append creates the folder, writes one compact line, then flushes and fsyncs before returning.
 * pending replays the file in order, where a "registrata" line drops its id. It then rewrites the
 * file with only the surviving entries, or deletes the file when none survive.
 */
#include "alarms/MailJournal.h"


#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <unistd.h>

namespace velmora {

namespace {

// The phase names as stored; toldPhase has no Phase value and is written only by told.
const QString dataSent = QStringLiteral("dati");
const QString accepted = QStringLiteral("accettata");
const QString notAccepted = QStringLiteral("non accettata");
const QString toldPhase = QStringLiteral("registrata");

QByteArray lineOf(const QByteArray &messageId, const QString &phase, const QString &answer)
{
    const QJsonObject fields{{QStringLiteral("id"), QString::fromLatin1(messageId)},
                             {QStringLiteral("fase"), phase},
                             {QStringLiteral("risposta"), answer}};
    // Compact JSON keeps each record on one line, so pending can read one record per readLine.
    return QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n';
}

QString phaseName(MailJournal::Phase phase)
{
    switch (phase) {
    case MailJournal::Phase::DataSent:
        return dataSent;
    case MailJournal::Phase::Accepted:
        return accepted;
    case MailJournal::Phase::NotAccepted:
        return notAccepted;
    }
    return {};
}

} // namespace

QString MailJournal::defaultFile()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    // With XDG_STATE_HOME unset and home /home/ufficio, this gives
    // /home/ufficio/.local/state/velmora/invii_mail.registro.
    return state + QStringLiteral("/velmora/invii_mail.registro");
}

QHash<QByteArray, MailJournal::Entry> MailJournal::pending() const
{
    QHash<QByteArray, Entry> entries;
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    int lines = 0;
    while (!file.atEnd()) {
        // A line that is not a JSON object gives an empty object, so its id is empty and it is
        // skipped below.
        const QJsonObject fields = QJsonDocument::fromJson(file.readLine()).object();
        ++lines;
        const QByteArray id = fields.value(QStringLiteral("id")).toString().toLatin1();
        const QString phase = fields.value(QStringLiteral("fase")).toString();
        if (id.isEmpty())
            continue;   // a line cut by a power failure
        // Later lines override earlier ones: DataSent then Accepted for one id leaves Accepted.
        if (phase == toldPhase)
            entries.remove(id);
        else if (phase == dataSent || phase == accepted || phase == notAccepted)
            entries.insert(id, {phase == dataSent ? Phase::DataSent : phase == accepted ? Phase::Accepted : Phase::NotAccepted,
                                fields.value(QStringLiteral("risposta")).toString()});
    }
    file.close();
    // Each entry comes from at least one line, so equal counts mean every line is a distinct
    // pending mail and there is nothing to compact; three lines for two ids lead to a rewrite.
    if (lines == entries.size())
        return entries;
    // Only what is still pending stays on the disk.
    if (entries.isEmpty()) {
        QFile::remove(m_file);
        return entries;
    }
    // QSaveFile replaces the file only on commit, so a failed write keeps the old file; if it
    // cannot open, the file stays uncompacted and the entries are still returned.
    QSaveFile kept(m_file);
    if (kept.open(QIODevice::WriteOnly)) {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            kept.write(lineOf(it.key(), phaseName(it.value().phase), it.value().answer));
        kept.commit();
    }
    return entries;
}

void MailJournal::record(const QByteArray &messageId, Phase phase, const QString &answer) const
{
    append(messageId, phaseName(phase), answer);
}

void MailJournal::told(const QByteArray &messageId) const
{
    append(messageId, toldPhase, {});
}

void MailJournal::append(const QByteArray &messageId, const QString &phase, const QString &answer) const
{
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QFile file(m_file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(lineOf(messageId, phase, answer));
    // flush hands Qt's buffer to the descriptor, so the fsync below covers the line just written.
    file.flush();
    ::fsync(file.handle());
}

} // namespace velmora
