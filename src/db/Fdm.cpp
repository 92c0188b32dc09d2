#include "db/Fdm.h"

#include "db/ConnectionString.h"
#include "db/LockHolder.h"
#include "db/OfficeLogin.h"
#include "db/Sql.h"
#include "db/Texts.h"
#include "fb/Error.h"

#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// The busy pointer for as long as a result set opens.
class BusyCursor {
public:
    explicit BusyCursor(bool show) : m_show(show && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    {
        if (m_show)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyCursor()
    {
        if (m_show)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_show;
};

} // namespace

NotConnected::NotConnected(const QString &cause, QList<long> codes) : fb::Error(cause, std::move(codes))
{
}

QString NotConnected::boxText() const
{
    return notConnectedWarning(text());
}

Tdm::~Tdm()
{
    // Windows still on screen when the program ends were not answered. The
    // pages that a lost connection would call are gone already.
    connectionLost = {};
    alarmLog.closeUnanswered();
    try {
        disconnect();
    } catch (const fb::Error &) {
        // Ending anyway: the members give their handles back.
    }
}

fb::Login Tdm::login()
{
    return office::credentials().login;
}

void Tdm::connect()
{
    if (db.connected())
        return;
    const ConnectionString cs = ConnectionString::parse(databaseName);
    try {
        db.attach(databaseName, login());
        m_throughServer = !cs.server.isEmpty();   // a bare path goes to the engine inside
    } catch (const fb::Error &e) {
        if (!e.networkError() || !cs.isLoopback() || !QFileInfo::exists(cs.path))
            throw;
        db.attach(cs.path, login(), true);
        m_throughServer = false;
    }
    // So that a refused change can say which workstation holds the row.
    lockHolder::announce(db, pc);
}

void Tdm::disconnect()
{
    if (!db.connected())
        return;
    for (fb::Transaction *t : {&tr_blocca3, &tr_blocca2, &tr_blocca, &tr_query})
        if (t->active())
            t->rollback();
    if (tr.active())
        tr.commit();
    db.detach();
}

void Tdm::guard(const std::function<void()> &step)
{
    if (!db.connected())
        throw NotConnected(QStringLiteral("Database non connesso"));
    try {
        step();
    } catch (const fb::Error &e) {
        if (!e.connectionLost())
            throw;
        letGo();
        throw NotConnected(e.text(), e.codes());
    }
}

// The server knows nothing more of these handles: they are only given back.
void Tdm::letGo()
{
    for (fb::Transaction *t : {&tr_blocca3, &tr_blocca2, &tr_blocca, &tr_query, &tr})
        t->abandon();
    db.abandon();
    if (connectionLost)
        connectionLost();
}

void Tdm::ping()
{
    guard([this] { db.ping(); });
}

void Tdm::open(fb::ResultSet &set, const QString &sql)
{
    const BusyCursor busy(showsBusy && &set != &t_sca_timer && &set != &t_sms);
    ++m_statements;
    guard([&] { set.open(tr, sql); });
    m_rowsRead += set.rowCount();
}

void Tdm::reopen(fb::ResultSet &set)
{
    open(set, set.sql());
}

void Tdm::rereadDeadlines()
{
    rereadDeadlines({&t_sca, &t_sca_gg, &t_sca_timer});
}

void Tdm::rereadDeadlines(const std::vector<fb::ResultSet *> &lists)
{
    std::vector<const fb::ResultSet *> read;
    for (fb::ResultSet *set : lists) {
        if (set->sql().trimmed().isEmpty())
            continue;
        const int idColumn = set->columnIndex(QStringLiteral("id"));
        const QVariant id = set->isOpen() && !set->eof() && idColumn >= 0 ? set->value(set->row(), idColumn) : QVariant();
        // The general list and the calendar's mostly hold the same statement.
        const auto same = std::find_if(read.begin(), read.end(), [&](const fb::ResultSet *r) { return r->sql() == set->sql(); });
        if (same != read.end()) {
            *set = **same;
            set->first();
        } else {
            reopen(*set);
            read.push_back(set);
        }
        if (!id.isNull())
            set->locate(QStringLiteral("id"), {id}, false);
    }
}

void Tdm::run(const QString &sql)
{
    run(QStringList{sql});
}

void Tdm::run(const QStringList &statements)
{
    guard([&] {
        tr_query.start();
        for (const QString &sql : statements) {
            ++m_statements;
            query.setText(sql);
            query.execute();
        }
        tr_query.commit();
    });
}

bool Tdm::tryRun(const QStringList &statements)
{
    try {
        run(statements);
        return true;
    } catch (const NotConnected &) {
        throw;
    } catch (const fb::Error &) {
        if (tr_query.active())
            tr_query.rollback();
        return false;
    }
}

bool Tdm::runIfFound(const QStringList &statements)
{
    bool found = false;
    try {
        guard([&] {
            tr_query.start();
            ++m_statements;
            query.setText(statements.first());
            found = query.executeCounting() > 0;
            for (qsizetype i = 1; found && i < statements.size(); ++i) {
                ++m_statements;
                query.setText(statements[i]);
                query.execute();
            }
            tr_query.commit();
        });
    } catch (const NotConnected &) {
        throw;
    } catch (const fb::Error &) {
        if (tr_query.active())
            tr_query.rollback();
        throw;
    }
    return found;
}

bool Tdm::blocca(const QString &lockStatement, qint64 id, std::function<void()> takenBack)
{
    m_held.clear();
    m_takenBack = nullptr;
    try {
        guard([&] {
            q_blocca.setText(lockStatement + QString::number(id));
            tr_blocca.start();
            q_blocca.execute();
        });
        m_held = q_blocca.text();
        m_takenBack = std::move(takenBack);
        return true;
    } catch (const NotConnected &) {
        throw;   // not another workstation's lock: the not-connected warning
    } catch (const fb::Error &) {
        return false;
    }
}

void Tdm::sblocca(const QString &slot)
{
    fb::Transaction *t = slot == QLatin1String("1")   ? &tr_blocca
                         : slot == QLatin1String("2") ? &tr_blocca2
                         : slot == QLatin1String("3") ? &tr_blocca3
                                                      : nullptr;
    if (!t || !t->active())
        return;
    try {
        t->rollback();
    } catch (const fb::Error &e) {
        // The slot is free all the same: a lost connection took the row lock
        // with it. The loss is taken up as anywhere else.
        if (e.connectionLost())
            letGo();
    }
}

void Tdm::takeBack()
{
    if (!tr_blocca.active())
        return;
    const std::function<void()> tell = std::exchange(m_takenBack, nullptr);
    sblocca(QStringLiteral("1"));
    if (tell)
        tell();
}

bool Tdm::holdInSlot2(fb::ResultSet &rows, const QString &selectWithLock)
{
    try {
        guard([&] { rows.open(tr_blocca2, selectWithLock); });
        return true;
    } catch (const NotConnected &) {
        throw;
    } catch (const fb::Error &e) {
        if (!e.lockConflict())
            throw;
        sblocca(QStringLiteral("2"));
        return false;
    }
}

void Tdm::commitSlot2(const QString &sql)
{
    guard([&] {
        q_blocca2.setText(sql);
        q_blocca2.execute();
        tr_blocca2.commit();
    });
}

bool Tdm::holds(const QString &lockStatement, qint64 id) const
{
    return tr_blocca.active() && m_held == lockStatement + QString::number(id);
}

QString Tdm::pcFilter() const
{
    return QStringLiteral("(pc='tutti' OR pc='") + testo_sql(pc) + QStringLiteral("')");
}

} // namespace velmora
