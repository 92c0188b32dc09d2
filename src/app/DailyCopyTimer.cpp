#include "app/DailyCopyTimer.h"

#include "db/Fdm.h"
#include "db/Maintenance.h"
#include "db/Setup.h"
#include "platform/EndBounds.h"
#include "platform/Error.h"
#include "platform/JobThread.h"
#include "platform/QuitRequest.h"
#include "platform/SharedFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace velmora {

namespace {

constexpr qint64 retrySeconds = 3600;

} // namespace

DailyCopyTimer::DailyCopyTimer(Tdm &dm, QLabel &status, QObject *parent) : QObject(parent), m_dm(dm), m_status(status)
{
    connect(&QuitRequest::instance(), &QuitRequest::raised, this, [this] {
        if (m_job)
            m_job->stop();
    });
}

DailyCopyTimer::~DailyCopyTimer() = default;

void DailyCopyTimer::minute(const QDateTime &now)
{
    if (m_job || quitRequested() || !QFileInfo::exists(setup::databaseFile()))
        return;
    if (dailyCopy::madeOn(setup::backupFolder(), now.date()))
        return;
    const dailyCopy::Settings settings = dailyCopy::read(m_dm);
    if (now.time() < settings.at)
        return;
    if (m_failedAt.isValid() && m_failedAt.secsTo(now) < retrySeconds)
        return;
    start(now, settings);
}

void DailyCopyTimer::start(const QDateTime &now, const dailyCopy::Settings &settings)
{
    // A copy or a restore started from the menu goes first: tried next minute.
    try {
        m_turn = std::make_unique<maintenance::ServiceTurn>();
    } catch (const Error &) {
        return;
    }
    m_startedAt = now;
    m_keep = settings.keep;
    m_folder = setup::backupFolder();
    m_name = maintenance::copyName(now.date());
    try {
        makeSharedFolder(m_folder);
    } catch (const Error &e) {
        m_turn.reset();
        fail(e.text());
        return;
    }
    fb::Service backup(fb::Service::Action::Backup);
    backup.DatabaseName = setup::databaseFile();
    backup.BackupFile = QDir(m_folder).filePath(m_name);
    m_job = new JobThread(maintenance::copyJob(maintenance::serviceCall(m_dm), backup, true,
                                               std::make_shared<maintenance::CopyReport>()),
                          jobSilenceBound, this);
    connect(m_job, &JobThread::ended, this, &DailyCopyTimer::finished);
}

void DailyCopyTimer::finished()
{
    m_job->finish(jobStopBound);
    const std::exception_ptr failure = m_job->failure();
    // Let go of from the event loop: this runs in its own signal.
    m_job->deleteLater();
    m_job = nullptr;
    m_turn.reset();
    try {
        if (failure)
            std::rethrow_exception(failure);
        const dailyCopy::Recorded recorded = dailyCopy::record(m_folder, m_name, m_keep);
        m_failedAt = {};
        if (recorded.problem.isEmpty()) {
            m_status.clear();
            m_status.hide();
        } else {
            qWarning("%s", qUtf8Printable(recorded.problem));
            show(QStringLiteral("Copia giornaliera fatta, nessuna copia vecchia eliminata: elenco non valido"),
                 recorded.problem);
        }
    } catch (const std::exception &e) {
        const auto *error = dynamic_cast<const Error *>(&e);
        fail(error ? error->text() : QString::fromLocal8Bit(e.what()));
    }
    Q_EMIT ended();
}

void DailyCopyTimer::fail(const QString &why)
{
    m_failedAt = m_startedAt;
    const QString retry = m_failedAt.addSecs(retrySeconds).toString(QStringLiteral("hh.mm"));
    show(QStringLiteral("Copia giornaliera non riuscita: nuovo tentativo alle %1").arg(retry),
         QStringLiteral("Copia giornaliera del database del %1 non riuscita.\n")
                 .arg(m_startedAt.toString(QStringLiteral("dd/MM/yyyy hh.mm")))
             + why);
}

void DailyCopyTimer::show(const QString &line, const QString &whole)
{
    m_status.setText(line);
    m_status.setToolTip(whole);
    m_status.setAccessibleDescription(whole);
    m_status.show();
}

} // namespace velmora
