#include "db/Maintenance.h"

#include "db/ConnectionString.h"
#include "db/Fdm.h"
#include "db/HeldDatabase.h"
#include "db/RestoreCheck.h"
#include "db/Sql.h"
#include "db/WorkFile.h"
#include "platform/DurableFile.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora::maintenance {

namespace {

// What holds the turn of the services, while one runs.
std::mutex turnLock;
std::optional<QString> turnHolder;

QString refusalOf(const QString &holder)
{
    return QStringLiteral("È già in corso %1: attendere che finisca, poi riprovare.").arg(holder);
}

const QString copyNotFlushed =
    QStringLiteral("La copia è stata fatta, ma il sistema non ha confermato di averla salvata sul disco: se il "
                   "computer si spegnesse di colpo (per esempio per un'interruzione di corrente) la copia potrebbe "
                   "andare persa. Controllare il disco e, in caso di dubbio, rifare la copia.\n");

void purge(Tdm &dm, const QStringList &statements)
{
    dm.sblocca(QStringLiteral("1"));
    dm.run(statements);
    dm.rereadDeadlines();
}

// Restores copy into a scratch database beside the database, checks it and
// removes it: a copy that the engine cannot read back is told, not kept.
// The scratch database goes where the engine keeps the database itself,
// never beside the copies, which an office may keep on a NAS.
maintenance::Checked verifyCopy(const ServiceCall &call, const QString &database, const QString &copy,
                                const LineSink &onLine, const std::atomic<bool> &stop)
{
    const WorkFile scratch(QFileInfo(database).absolutePath(), QStringLiteral("velmora-verifica"));
    fb::Service check(fb::Service::Action::Restore);
    check.BackupFile = copy;
    check.DatabaseName = scratch.path();
    try {
        check.run(call.site, call.login, onLine, stop);
        return checkRestored(call.site, call.login, scratch.path());
    } catch (const Error &e) {
        if (stop)
            throw;
        throw Error(QStringLiteral("La copia appena fatta non si lascia ripristinare, perciò non è stata tenuta.\n")
                    + e.text());
    }
}

} // namespace

ServiceTurn::ServiceTurn(const QString &holder)
{
    const std::lock_guard held(turnLock);
    if (turnHolder)
        throw Error(refusalOf(*turnHolder));
    turnHolder = holder;
}

ServiceTurn::~ServiceTurn()
{
    const std::lock_guard held(turnLock);
    turnHolder.reset();
}

QString ServiceTurn::refusal()
{
    const std::lock_guard held(turnLock);
    return turnHolder ? refusalOf(*turnHolder) : QString();
}

void CopyReport::checked(const QString &check)
{
    const std::lock_guard held(m_lock);
    m_check = check;
}

void CopyReport::renamed(const QString &notice)
{
    const std::lock_guard held(m_lock);
    m_renamed = true;
    m_notice = notice;
}

QString CopyReport::check() const
{
    const std::lock_guard held(m_lock);
    return m_check;
}

bool CopyReport::isRenamed() const
{
    const std::lock_guard held(m_lock);
    return m_renamed;
}

QString CopyReport::notice() const
{
    const std::lock_guard held(m_lock);
    return m_notice;
}

QString copyName(const QDate &day)
{
    return day.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".copia");
}

fb::ServiceSite siteOf(const QString &connection)
{
    const ConnectionString cs = ConnectionString::parse(connection);
    if (cs.server.isEmpty())
        return {};
    return {cs.server, cs.isLoopback()};
}

ServiceCall serviceCall(const Tdm &dm)
{
    return {siteOf(dm.databaseName), Tdm::login()};
}

Job copyJob(const ServiceCall &call, fb::Service backup, bool verify, std::shared_ptr<CopyReport> report)
{
    return [call, backup, verify, report](const LineSink &onLine, const std::atomic<bool> &stop) {
        const QString copyFile = backup.BackupFile;
        const WorkFile part(QFileInfo(copyFile).absolutePath(), QFileInfo(copyFile).fileName());
        fb::Service partial = backup;
        partial.BackupFile = part.path();
        partial.run(call.site, call.login, onLine, stop);
        if (verify)
            report->checked(verifyCopy(call, backup.DatabaseName, part.path(), onLine, stop).text());
        if (stop)
            throw Error(QStringLiteral("Operazione interrotta."));
        const QString unflushed = durableRename(part.path(), copyFile);
        report->renamed(unflushed.isEmpty() ? QString() : copyNotFlushed + unflushed);
    };
}

Outcome copy(Tdm &dm, const QString &database, const QString &copyFile, const Runner &run, bool verify)
{
    dm.BackupService1.DatabaseName = database;
    dm.BackupService1.BackupFile = copyFile;
    const auto report = std::make_shared<CopyReport>();
    // "Annulla" pressed as the copy took its name: the copy is made.
    if (!run(copyJob(serviceCall(dm), dm.BackupService1, verify, report)) && !report->isRenamed())
        return {};
    return {true, report->notice()};
}

Outcome restore(Tdm &dm, const QString &copyFile, const QString &database, const Runner &run)
{
    const QString folder = QFileInfo(database).absolutePath();
    WorkFile::removeLeftovers(folder);
    // Held from here to the swap: a workstation that connects meanwhile is
    // refused and tries again, rather than write to a file about to go.
    HeldDatabase held(database);
    const ServiceCall call = serviceCall(dm);
    const auto scratch = std::make_shared<WorkFile>(folder, QStringLiteral("velmora-ripristino"));
    dm.RestoreService1.BackupFile = copyFile;
    dm.RestoreService1.DatabaseName = scratch->path();
    // The job keeps its own scratch name: one left behind removes it as it ends.
    if (!run([call, service = dm.RestoreService1, scratch](const LineSink &onLine, const std::atomic<bool> &stop) {
            service.run(call.site, call.login, onLine, stop);
            checkRestored(call.site, call.login, scratch->path());
        }))
        return {};
    return {true, held.replaceWith(scratch->path())};
}

std::optional<QDate> typedDate(const QString &text)
{
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("d/M/yyyy"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

void purgeBefore(Tdm &dm, const std::optional<QDate> &limit)
{
    // Written back in full, so that 1/3/2024 gives the same literal as 01/03/2024.
    const QString before =
        limit ? QStringLiteral(" WHERE data<") + data_sql(limit->toString(QStringLiteral("dd/MM/yyyy"))) : QString();
    // The alarm log of those days goes with them.
    purge(dm, {QStringLiteral("DELETE FROM scadenze") + before, QStringLiteral("DELETE FROM avvisi") + before});
}

void purgeWord(Tdm &dm, const QString &word)
{
    purge(dm, {QStringLiteral("DELETE FROM scadenze WHERE lower(scadenza) LIKE lower('%") + testo_sql(word)
                   + QStringLiteral("%')")});
}

} // namespace velmora::maintenance
