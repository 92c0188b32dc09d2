#include "db/AlarmLog.h"

#include "db/Fdm.h"
#include "db/Sql.h"
#include "db/Statements.h"
#include "platform/Clock.h"

#include <QHash>
#include <QUuid>

namespace velmora {

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + testo_sql(text) + QLatin1Char('\'');
}

QString stamp(const QDateTime &moment)
{
    return quoted(moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
}

// The directory's user of the workstation, as the row is written.
QString userOf(const QString &pc)
{
    return QStringLiteral("(select first 1 utente from client where lower(pc) = lower(") + quoted(pc)
           + QStringLiteral(") order by utente)");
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
        break;
    }
    return QStringLiteral("all'avvio");
}

QStringList AlarmLog::shown(const QList<Deadline> &deadlines, Way way)
{
    const QDateTime at = now();
    QStringList keys;
    for (const Deadline &d : deadlines) {
        Row row{QUuid::createUuid().toString(QUuid::WithoutBraces), d, m_dm.pc, at, way, {}, {}, false};
        keys << row.key;
        m_open.insert(row.key);
        m_waiting << row;
    }
    flush();
    return keys;
}

void AlarmLog::answered(const QStringList &keys, const QString &answer)
{
    const QDateTime at = now();
    for (const QString &key : keys) {
        if (!m_open.remove(key))
            continue;
        const auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(),
                                          [&](const Row &row) { return row.key == key && !row.written; });
        if (waiting != m_waiting.end()) {
            waiting->answer = answer;
            waiting->answeredAt = at;
        } else {
            m_waiting << Row{key, {}, {}, {}, Way::OnTime, answer, at, true};
        }
    }
    flush();
}

void AlarmLog::closeUnanswered()
{
    if (m_open.isEmpty())
        return;
    answered(m_open.values(), closedUnanswered());
}

void AlarmLog::flush()
{
    while (!m_waiting.isEmpty()) {
        const Row &row = m_waiting.first();
        if (!write({row.written ? answerOf(row) : insertOf(row)}))
            return;
        m_waiting.removeFirst();
    }
    if (m_cleaned != now().date())
        cleanOld();
}

bool AlarmLog::write(const QStringList &statements)
{
    try {
        m_dm.tryRun(statements);
        return true;
    } catch (const std::exception &) {
        return false;   // not connected: the next connection writes it
    }
}

QString AlarmLog::insertOf(const Row &row) const
{
    const QString answer = row.answer.isEmpty() ? QStringLiteral("NULL, NULL")
                                                : quoted(row.answer) + QStringLiteral(", ") + stamp(row.answeredAt);
    return QStringLiteral("INSERT INTO avvisi (chiave, id_scadenza, data, ora, scadenza, pc, utente, mostrato, modo, "
                          "risposta, risposta_ora) SELECT ")
           + quoted(row.key) + QStringLiteral(", ") + QString::number(row.deadline.id) + QStringLiteral(", ")
           + data_sql(sql::dateText(row.deadline.date)) + QStringLiteral(", ") + quoted(row.deadline.time)
           + QStringLiteral(", ") + quoted(row.deadline.text.left(250)) + QStringLiteral(", ") + quoted(row.pc)
           + QStringLiteral(", ") + userOf(row.pc) + QStringLiteral(", ") + stamp(row.at) + QStringLiteral(", ")
           + quoted(wayText(row.way)) + QStringLiteral(", ") + answer + QStringLiteral(" FROM rdb$database");
}

QString AlarmLog::answerOf(const Row &row)
{
    return QStringLiteral("UPDATE avvisi SET risposta=") + quoted(row.answer) + QStringLiteral(", risposta_ora=")
           + stamp(row.answeredAt) + QStringLiteral(" WHERE chiave=") + quoted(row.key)
           + QStringLiteral(" AND risposta IS NULL");
}

QString AlarmLog::warned(qint64 deadlineId)
{
    fb::ResultSet rows;
    try {
        m_dm.open(rows, QStringLiteral("select pc, utente, mostrato, risposta from avvisi where id_scadenza=")
                            + QString::number(deadlineId) + QStringLiteral(" order by mostrato, id"));
    } catch (const std::exception &) {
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
    if (write({QStringLiteral("DELETE FROM avvisi WHERE mostrato < ") + stamp(today.addDays(-keptDays))}))
        m_cleaned = today.date();
}

} // namespace velmora
