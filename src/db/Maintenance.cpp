#include "db/Maintenance.h"

#include "db/ConnectionString.h"
#include "db/Fdm.h"
#include "db/HeldDatabase.h"
#include "db/Sql.h"
#include "db/WorkFile.h"
#include "platform/DurableFile.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora::maintenance {

namespace {

std::atomic<bool> serviceRunning{false};

void purge(Tdm &dm, const QString &sql)
{
    dm.sblocca(QStringLiteral("1"));
    dm.run(sql);
    dm.rereadDeadlines();
}

// Restores copy into a scratch database that goes at once: a copy that the
// engine cannot read back is told, not kept.
void verifyCopy(const ServiceCall &call, const QString &copy, const LineSink &onLine, const std::atomic<bool> &stop)
{
    const WorkFile scratch(QFileInfo(copy).absolutePath(), QStringLiteral("velmora-verifica"));
    fb::Service check(fb::Service::Action::Restore);
    check.BackupFile = copy;
    check.DatabaseName = scratch.path();
    try {
        check.run(call.site, call.login, onLine, stop);
    } catch (const fb::Error &e) {
        if (stop)
            throw;
        throw fb::Error(QStringLiteral("La copia appena fatta non si lascia ripristinare, perciò non è stata tenuta.\n")
                            + e.text(),
                        e.codes());
    }
}

} // namespace

ServiceTurn::ServiceTurn()
{
    if (serviceRunning.exchange(true))
        throw Error(QStringLiteral("È già in corso una copia o un ripristino del database: "
                                   "attendere che finisca, poi riprovare."));
}

ServiceTurn::~ServiceTurn()
{
    serviceRunning = false;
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

Job copyJob(const ServiceCall &call, fb::Service backup, bool verify)
{
    return [call, backup, verify](const LineSink &onLine, const std::atomic<bool> &stop) {
        const QString copyFile = backup.BackupFile;
        const WorkFile part(QFileInfo(copyFile).absolutePath(), QFileInfo(copyFile).fileName());
        fb::Service partial = backup;
        partial.BackupFile = part.path();
        partial.run(call.site, call.login, onLine, stop);
        if (verify)
            verifyCopy(call, part.path(), onLine, stop);
        if (stop)
            throw Error(QStringLiteral("Operazione interrotta."));
        durableRename(part.path(), copyFile);
    };
}

bool copy(Tdm &dm, const QString &database, const QString &copyFile, const Runner &run, bool verify)
{
    dm.BackupService1.DatabaseName = database;
    dm.BackupService1.BackupFile = copyFile;
    return run(copyJob(serviceCall(dm), dm.BackupService1, verify));
}

Restored restore(Tdm &dm, const QString &copyFile, const QString &database, const Runner &run)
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
    purge(dm, limit ? QStringLiteral("DELETE FROM scadenze WHERE data<")
                          + data_sql(limit->toString(QStringLiteral("dd/MM/yyyy")))
                    : QStringLiteral("DELETE FROM scadenze"));
}

void purgeWord(Tdm &dm, const QString &word)
{
    purge(dm, QStringLiteral("DELETE FROM scadenze WHERE lower(scadenza) LIKE lower('%") + testo_sql(word)
                  + QStringLiteral("%')"));
}

} // namespace velmora::maintenance
