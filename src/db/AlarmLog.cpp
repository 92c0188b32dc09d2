/*
 * Records in the table avvisi each time deadlines are shown on this workstation, and the answer
 * given to them, without ever letting a database failure block the alarm. shown and answered queue
 * Group records in m_waiting and keep the keys still awaiting an answer in m_open. flush then
 * writes the queue strictly in order, stopping at the first failure so that an answer's UPDATE can
 * never reach the server before the INSERT of its rows. warned reads the table back as one line
 * per workstation, and cleanOld prunes it at most once a day.
 */
#include "db/AlarmLog.h"

#include "db/Fdm.h"
#include "db/Sql.h"
#include "db/Statements.h"
#include "platform/Clock.h"

#include <QHash>
#include <QUuid>

namespace velmora {

namespace {

// Wraps the result of testo_sql in single quotes, giving an SQL string literal.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + testo_sql(text) + QLatin1Char('\'');
}

// Millisecond timestamp as a quoted literal, e.g. '2024-03-05 09:30:00.125' for that moment.
QString stamp(const QDateTime &moment)
{
    return quoted(moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
}

// The directory's user of the workstation, as the rows are written: read
// once, the rows of a long list would otherwise each ask again.
QString userOf(Tdm &dm, const QString &pc)
{
    fb::ResultSet user;
    dm.open(user, sql::userOf(pc));
    // No row, or a null user, gives the bare SQL NULL rather than a quoted empty string.
    return user.rowCount() == 0 || user.value(0, 0).isNull() ? QStringLiteral("NULL") : quoted(user.value(0, 0).toString());
}

} // namespace

AlarmLog::AlarmLog(Tdm &dm) : m_dm(dm) {}

AlarmLog::~AlarmLog() = default;

QString AlarmLog::seen()
{
    return QStringLiteral("visionato");
}

QString AlarmLog::deleted()
{
    return QStringLiteral("eliminato");
}

QString AlarmLog::ignored()
{
    return QStringLiteral("ignorato");
}

QString AlarmLog::closedUnanswered()
{
    return QStringLiteral("chiuso senza risposta");
}

QString AlarmLog::snoozedTo(const QString &date, const QString &time)
{
    return QStringLiteral("riproposto al ") + date + QLatin1Char(' ') + time;
}

QString AlarmLog::wayText(Way way)
{
    switch (way) {
    case Way::OnTime:
        return QStringLiteral("nel suo minuto");
    case Way::Skipped:
        return QStringLiteral("minuti saltati");
    case Way::AtStart:
        // Falls through to the return after the switch, so AtStart shares the last text.
        break;
    }
    return QStringLiteral("all'avvio");
}

QString AlarmLog::shown(const QList<Deadline> &deadlines, Way way)
{
    // The key is a UUID without braces, so each row key (key + "/" + place) stays short and has no
    // braces.
    Group group{QUuid::createUuid().toString(QUuid::WithoutBraces), deadlines, m_dm.pc, now(), way, {}, {}, false};
    // An empty list is neither queued nor opened, so its key exists nowhere and answering it later
    // does nothing.
    if (!deadlines.isEmpty()) {
        m_open.insert(group.key);
        m_waiting << group;
    }
    flush();
    return group.key;
}

void AlarmLog::answered(const QStringList &keys, const QString &answer)
{
    const QDateTime at = now();
    for (const QString &key : keys) {
        // Only keys still open take an answer: a repeated or unknown key, or one already answered,
        // is skipped, and so is any row that already has an answer.
        if (!m_open.remove(key))
            continue;
        const auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(),
                                          [&](const Group &group) { return group.key == key && !group.written; });
        // If the rows are still unwritten, the answer rides in their INSERT; otherwise a
        // written=true group queues an UPDATE behind everything already waiting.
        if (waiting != m_waiting.end()) {
            waiting->answer = answer;
            waiting->answeredAt = at;
        } else {
            m_waiting << Group{key, {}, {}, {}, Way::OnTime, answer, at, true};
        }
    }
    flush();
}

void AlarmLog::closeUnanswered()
{
    if (m_open.isEmpty())
        return;
    // Every open key is passed to answered, which empties m_open through its removes.
    answered(m_open.values(), closedUnanswered());
}

int AlarmLog::waiting() const
{
    int rows = 0;
    for (const Group &group : m_waiting)
        rows += group.written ? 1 : int(group.deadlines.size());
    return rows;
}

void AlarmLog::flush()
{
    while (!m_waiting.isEmpty()) {
        const Group &group = m_waiting.first();
        // On failure the group stays first in the queue, and the later groups wait behind it,
        // keeping their order.
        if (!write(group))
            return;
        m_waiting.removeFirst();
    }
    // Cleaning is tried only once the queue is empty; m_cleaned moves only when the DELETE
    // succeeds, so a failed day is retried at the next flush.
    if (m_cleaned != now().date())
        cleanOld();
}

bool AlarmLog::write(const Group &group)
{
    try {
        m_dm.tryRun(group.written ? QStringList{answerOf(group)} : insertOf(group, userOf(m_dm, group.pc)));
        return true;
    } catch (const std::exception &) {
        // Any exception counts as a failure, and the group stays in m_waiting.
        return false;   // not connected: the next connection writes it
    }
}

// A few rows to a statement, each statement well within what the server
// takes, all in one transaction: a list of thousands goes in a moment.
QStringList AlarmLog::insertOf(const Group &group, const QString &user)
{
    const QString head = QStringLiteral("INSERT INTO avvisi (chiave, id_scadenza, data, ora, scadenza, pc, utente, "
                                        "mostrato, modo, risposta, risposta_ora) ");
    // The same for every row of the group.
    const QString tail = QStringLiteral(", ") + quoted(group.pc) + QStringLiteral(", ") + user
                         + QStringLiteral(", ") + stamp(group.at) + QStringLiteral(", ") + quoted(wayText(group.way))
                         + QStringLiteral(", ")
                         + (group.answer.isEmpty() ? QStringLiteral("NULL, NULL")
                                                   : quoted(group.answer) + QStringLiteral(", ")
                                                         + stamp(group.answeredAt))
                         + QStringLiteral(" FROM rdb$database");
    // The server takes statements of up to 64 KB; a character may take three bytes.
    constexpr qsizetype statementBytes = 60000;
    QStringList statements;
    QString rows;
    for (qsizetype i = 0; i < group.deadlines.size(); ++i) {
        const Deadline &d = group.deadlines[i];
        // Each row is a SELECT of literals from the single-row rdb$database, joined by UNION ALL,
        // so a single INSERT takes many rows; row keys run "key/0", "key/1" and so on, and the
        // text is cut to 250 characters.
        const QString row = QStringLiteral("SELECT ") + quoted(group.key + QLatin1Char('/') + QString::number(i))
                            + QStringLiteral(", ") + QString::number(d.id) + QStringLiteral(", ")
                            + data_sql(sql::dateText(d.date)) + QStringLiteral(", ") + quoted(d.time)
                            + QStringLiteral(", ") + quoted(d.text.left(250)) + tail;
        // A statement is closed once it would pass about 20000 characters (60000 / 3). A single
        // oversized row still goes alone, since the check needs rows already gathered.
        if (!rows.isEmpty() && (rows.size() + row.size()) * 3 > statementBytes) {
            statements << head + rows;
            rows.clear();
        }
        rows += (rows.isEmpty() ? QString() : QStringLiteral(" UNION ALL ")) + row;
    }
    if (!rows.isEmpty())
        statements << head + rows;
    return statements;
}

QString AlarmLog::answerOf(const Group &group)
{
    // STARTING WITH "key/" reaches every row of the group; the IS NULL condition keeps answers
    // given earlier.
    return QStringLiteral("UPDATE avvisi SET risposta=") + quoted(group.answer) + QStringLiteral(", risposta_ora=")
           + stamp(group.answeredAt) + QStringLiteral(" WHERE chiave STARTING WITH ")
           + quoted(group.key + QLatin1Char('/')) + QStringLiteral(" AND risposta IS NULL");
}

QString AlarmLog::warned(qint64 deadlineId)
{
    fb::ResultSet rows;
    try {
        // Ordered by mostrato, so the first row met for each pc is its first showing.
        m_dm.open(rows, QStringLiteral("select pc, utente, mostrato, risposta from avvisi where id_scadenza=")
                            + QString::number(deadlineId) + QStringLiteral(" order by mostrato, id"));
    } catch (const std::exception &) {
        // An empty string tells the caller the log could not be read.
        return {};
    }
    QStringList order;
    QHash<QString, QString> who, when, answer;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString pc = rows.value(r, 0).toString();
        const QString said = rows.value(r, 3).toString();
        if (!who.contains(pc)) {
            order << pc;
            const QString user = rows.value(r, 1).toString();
            who.insert(pc, user.isEmpty() ? QStringLiteral("PC ") + pc : user + QStringLiteral(" (PC ") + pc + ')');
            const QDateTime at = rows.value(r, 2).toDateTime();
            when.insert(pc, QStringLiteral(" il ") + sql::dateText(at.date()) + QStringLiteral(" alle ")
                                + sql::timeText(at.time()));
        }
        // Later rows overwrite earlier ones, so the latest non-empty answer stands.
        if (!said.isEmpty())
            answer.insert(pc, said);
    }
    if (order.isEmpty())
        return QStringLiteral("Avvisati: nessuno finora");
    QStringList lines;
    for (const QString &pc : order)
        lines << who[pc] + when[pc] + (answer.contains(pc) ? QStringLiteral(", ") + answer[pc] : QString());
    return QStringLiteral("Avvisati: ") + lines.join(QStringLiteral("; "));
}

void AlarmLog::cleanOld()
{
    const QDateTime today = now();
    try {
        // Removes rows shown more than keptDays (400) days before now.
        m_dm.tryRun({QStringLiteral("DELETE FROM avvisi WHERE mostrato < ") + stamp(today.addDays(-keptDays))});
        m_cleaned = today.date();
    } catch (const std::exception &) {
        // not connected: the next connection cleans
    }
}

} // namespace velmora
