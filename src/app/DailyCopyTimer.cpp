#include "app/DailyCopyTimer.h"

#include "alarms/MailStep.h"
#include "db/Fdm.h"
#include "db/Maintenance.h"
#include "db/Setup.h"
#include "platform/EndBounds.h"
#include "platform/Error.h"
#include "platform/JobThread.h"
#include "platform/QuitRequest.h"
#include "platform/SharedFolder.h"
#include "widgets/PopupNotice.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace velmora {

namespace {

constexpr qint64 retrySeconds = 3600;
const QString timeFormat = QStringLiteral("hh.mm");
const QString failedLine = QStringLiteral("Copia giornaliera non riuscita: nuovo tentativo ");

void stopJob(JobThread *job)
{
    if (job)
        job->stop();
}

} // namespace

DailyCopyTimer::DailyCopyTimer(Tdm &dm, QLabel &status, PopupNotice &notice, QObject *parent)
    : QObject(parent), m_dm(dm), m_status(status), m_notice(notice)
{
    connect(&QuitRequest::instance(), &QuitRequest::raised, this, [this] {
        stopJob(m_job);
        stopJob(m_mail);
    });
}

DailyCopyTimer::~DailyCopyTimer() = default;

// Only the workstation that holds the database copies it, with its own paths.
bool DailyCopyTimer::here() const
{
    return setup::serverElsewhere(m_dm).isEmpty() && QFileInfo::exists(setup::databaseFile());
}

void DailyCopyTimer::minute(const QDateTime &now)
{
    if (m_job || quitRequested() || !here())
        return;
    // A failure dated ahead of the clock (set back since) holds nothing back.
    if (m_failedAt.isValid() && m_failedAt > now)
        m_failedAt = {};
    if (dailyCopy::madeOn(setup::backupFolder(), now.date()))
        return;
    const dailyCopy::Settings settings = dailyCopy::read(m_dm);
    if (now.time() < settings.at)
        return;
    if (m_failedAt.isValid() && m_failedAt.secsTo(now) < retrySeconds)
        return;
    start(now, settings);
}

QString DailyCopyTimer::trayLine() const
{
    if (m_failedAt.isValid())
        return failedLine + nextAttempt() + QLatin1Char('\n') + lastGood();
    if (!here())
        return {};
    const std::optional<dailyCopy::Entry> newest = newestKnown();
    return newest ? QStringLiteral("Ultima copia giornaliera: ") + newest->when() : QString();
}

// The folder of the copies may be out of reach when a copy fails (a NAS
// gone): the copy last seen there is still the last good one.
std::optional<dailyCopy::Entry> DailyCopyTimer::newestKnown() const
{
    if (const std::optional<dailyCopy::Entry> newest = dailyCopy::newest(setup::backupFolder()))
        m_newest = newest;
    return m_newest;
}

void DailyCopyTimer::start(const QDateTime &now, const dailyCopy::Settings &settings)
{
    // A copy or a restore started from the menu goes first: tried next minute.
    try {
        m_turn = std::make_unique<maintenance::ServiceTurn>(
            QStringLiteral("la copia giornaliera automatica del database, iniziata alle %1").arg(now.toString(timeFormat)));
    } catch (const Error &) {
        return;
    }
    m_startedAt = now;
    m_settings = settings;
    m_folder = setup::backupFolder();
    try {
        makeSharedFolder(m_folder);
        m_name = dailyCopy::freeName(m_folder, now.date());
    } catch (const Error &e) {
        m_turn.reset();
        fail(e.text());
        return;
    }
    fb::Service backup(fb::Service::Action::Backup);
    backup.DatabaseName = setup::databaseFile();
    backup.BackupFile = QDir(m_folder).filePath(m_name);
    m_report = std::make_shared<maintenance::CopyReport>();
    m_job = new JobThread(maintenance::copyJob(maintenance::serviceCall(m_dm), backup, true, m_report),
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
        const dailyCopy::Recorded recorded =
            dailyCopy::record(m_folder, {m_name, m_startedAt, m_report->check()}, m_settings.keep);
        m_failedAt = {};
        if (!recorded.problem.isEmpty()) {
            qWarning("%s", qUtf8Printable(recorded.problem));
            show(QStringLiteral("Copia giornaliera fatta, nessuna copia vecchia eliminata: elenco non valido"),
                 recorded.problem);
        } else if (!m_report->notice().isEmpty()) {
            show(QStringLiteral("Copia giornaliera fatta, ma non confermata sul disco"), m_report->notice());
        } else {
            m_status.clear();
            m_status.hide();
        }
        Q_EMIT stateChanged();
    } catch (const std::exception &e) {
        const auto *error = dynamic_cast<const Error *>(&e);
        fail(error ? error->text() : QString::fromLocal8Bit(e.what()));
    }
    Q_EMIT ended();
}

void DailyCopyTimer::fail(const QString &why)
{
    m_failedAt = m_startedAt;
    const QString started = m_startedAt.toString(QStringLiteral("dd/MM/yyyy hh.mm"));
    show(failedLine + nextAttempt(), QStringLiteral("Copia giornaliera del database del %1 non riuscita.\n").arg(started) + why);
    Q_EMIT stateChanged();
    if (m_toldOn == m_startedAt.date())
        return;
    m_toldOn = m_startedAt.date();
    tell(QStringLiteral("La copia giornaliera del database del %1 non è riuscita: nuovo tentativo %2. %3.\n")
             .arg(started, nextAttempt(), lastGood())
         + why);
}

void DailyCopyTimer::show(const QString &line, const QString &whole)
{
    m_status.setText(line);
    m_status.setToolTip(whole);
    m_status.setAccessibleDescription(whole);
    m_status.show();
}

// An hour after the failure; on the next day, nothing is tried before its
// time of the copy.
QString DailyCopyTimer::nextAttempt() const
{
    QDateTime next = m_failedAt.addSecs(retrySeconds);
    if (next.date() == m_failedAt.date())
        return QStringLiteral("alle ") + next.toString(timeFormat);
    if (next.time() < m_settings.at)
        next.setTime(m_settings.at);
    return QStringLiteral("il %1 alle %2").arg(next.toString(QStringLiteral("dd/MM/yyyy")), next.toString(timeFormat));
}

QString DailyCopyTimer::lastGood() const
{
    const std::optional<dailyCopy::Entry> newest = newestKnown();
    return newest ? QStringLiteral("Ultima copia buona: ") + newest->when()
                  : QStringLiteral("Nessuna copia giornaliera buona nota");
}

void DailyCopyTimer::tell(const QString &text)
{
    m_notice.showText(PopupNotice::withClose(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<BR>"))));
    mailOffice(text);
}

// To the institution's address, when the record has one and the mail
// settings are there; the exchange runs on a thread of its own.
void DailyCopyTimer::mailOffice(const QString &text)
{
    if (m_mail)
        return;
    try {
        fb::ResultSet ente;
        m_dm.open(ente, QStringLiteral("select mail from ente ROWS 1"));
        const QString address = ente.rowCount() > 0 ? ente.value(0, 0).toString().trimmed() : QString();
        ente.close();
        if (address.isEmpty())
            return;
        const OfficeMail send =
            officeMail(m_dm, address, QStringLiteral("Velmora: copia giornaliera del database non riuscita"), text);
        m_mail = new JobThread(
            [send](const JobThread::LineSink &, const std::atomic<bool> &stop) {
                send([&stop] { return stop.load() || quitRequested(); });
            },
            jobSilenceBound, this);
        connect(m_mail, &JobThread::ended, this, &DailyCopyTimer::mailed);
    } catch (const Error &e) {
        qWarning("Mail della copia giornaliera non riuscita non inviata: %s", qUtf8Printable(e.text()));
    }
}

void DailyCopyTimer::mailed()
{
    m_mail->finish(jobStopBound);
    if (const std::exception_ptr failure = m_mail->failure()) {
        try {
            std::rethrow_exception(failure);
        } catch (const Error &e) {
            qWarning("Mail della copia giornaliera non riuscita non inviata: %s", qUtf8Printable(e.text()));
        } catch (const std::exception &e) {
            qWarning("Mail della copia giornaliera non riuscita non inviata: %s", e.what());
        }
    }
    m_mail->deleteLater();
    m_mail = nullptr;
}

} // namespace velmora
