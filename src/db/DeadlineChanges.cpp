#include "db/DeadlineChanges.h"

#include "db/ChangeCounter.h"
#include "db/Fdm.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

// A list's own statement narrowed to the rows changed past a revision, so
// that they come in as the list would show them; empty for a statement
// that is not "... from scadenze WHERE ... ORDER BY data,ora", as every
// list of the program is. No order: the rows go into their place one by
// one, and the index on the revision serves the query better without one.
QString changedRows(const QString &list, qint64 from)
{
    static const QRegularExpression where(QStringLiteral("\\bfrom\\s+scadenze\\s+where\\s"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression order(QStringLiteral("\\s+order\\s+by\\s+data\\s*,\\s*ora\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch w = where.match(list);
    const QRegularExpressionMatch o = order.match(list);
    if (!w.hasMatch() || !o.hasMatch() || o.capturedStart() < w.capturedEnd())
        return {};
    return list.left(w.capturedStart()) + QStringLiteral("from scadenze WHERE scadenze.revisione > ") + QString::number(from)
           + QStringLiteral(" AND (") + list.mid(w.capturedEnd(), o.capturedStart() - w.capturedEnd())
           + QLatin1Char(')');
}

} // namespace

DeadlineChanges::DeadlineChanges(Tdm &dm) : m_dm(dm)
{
}

std::optional<DeadlineChanges::Look> DeadlineChanges::look()
{
    try {
        fb::ResultSet row;
        m_dm.open(row, QStringLiteral("select gen_id(GEN_SCADENZE_MODIFICHE, 0), current_connection, "
                                      "(select count(*) from rdb$triggers where rdb$trigger_name = 'SCADENZE_REVISIONE' "
                                      "and coalesce(rdb$trigger_inactive, 0) = 0) from rdb$database"));
        return Look{row.value(0, 0).toLongLong(), row.value(0, 1).toLongLong(), row.value(0, 2).toLongLong() > 0};
    } catch (const NotConnected &) {
        throw;
    } catch (const fb::Error &) {
        // No counter yet (another workstation's work kept the upgrade from
        // making it): the lists are read every minute, as before it.
        return std::nullopt;
    }
}

bool DeadlineChanges::follow()
{
    const std::optional<Look> now = look();
    if (!now) {
        m_dm.rereadDeadlines();
        m_seen.reset();
        m_from.reset();
        return true;
    }
    const bool sameDatabase = m_seen && m_seen->connection == now->connection && now->counter >= m_seen->counter;
    if (sameDatabase && now->counter == m_seen->counter && m_from == m_seen->counter)
        return false;
    bool changed = true;
    // A failure leaves the last look as it was: the next one tries again.
    if (sameDatabase && now->revisions && m_from)
        changed = catchUp(*m_from);
    else
        m_dm.rereadDeadlines();
    m_from = sameDatabase ? std::optional<qint64>(m_seen->counter) : std::nullopt;
    m_seen = now;
    return changed;
}

bool DeadlineChanges::catchUp(qint64 from)
{
    const QString past = QString::number(from);
    fb::ResultSet gone;
    m_dm.open(gone, QStringLiteral("select id from scadenze where revisione > ") + past
                        + QStringLiteral(" union select id from scadenze_eliminate where revisione > ") + past);
    if (gone.rowCount() == 0)
        return false;   // a seen mark alone, or a change still to be committed
    std::vector<qint64> ids;
    ids.reserve(std::size_t(gone.rowCount()));
    for (int r = 0; r < gone.rowCount(); ++r)
        ids.push_back(gone.value(r, 0).toLongLong());
    std::sort(ids.begin(), ids.end());

    // The general list and the calendar's mostly hold the same statement.
    QHash<QString, fb::ResultSet> changed;
    for (fb::ResultSet *list : {&m_dm.t_sca, &m_dm.t_sca_gg, &m_dm.t_sca_timer}) {
        if (!list->isOpen())
            continue;
        const int id = list->columnIndex(QStringLiteral("id"));
        const std::vector<int> order{list->columnIndex(QStringLiteral("data")), list->columnIndex(QStringLiteral("ora"))};
        const QString rows = changedRows(list->sql(), from);
        // A statement this cannot narrow (the upgrade's look at the table,
        // say): that list is read again whole.
        if (rows.isEmpty() || id < 0 || order[0] < 0 || order[1] < 0) {
            m_dm.rereadDeadlines({list});
            continue;
        }
        if (!changed.contains(rows))
            m_dm.open(changed[rows], rows);
        list->dropRows(id, ids);
        list->mergeRows(changed[rows], order);
    }
    return true;
}

} // namespace velmora
