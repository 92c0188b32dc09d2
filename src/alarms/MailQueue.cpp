#include "alarms/MailQueue.h"

#include "alarms/MailJournal.h"
#include "alarms/MailRound.h"
#include "alarms/MailStep.h"
#include "db/Fdm.h"
#include "db/Sql.h"
#include "db/Statements.h"
#include "platform/Clock.h"
#include "platform/ErrorReport.h"
#include "platform/JobThread.h"
#include "platform/QuitRequest.h"
#include "widgets/PopupNotice.h"

#include <utility>

namespace velmora {

const QString MailQueue::waiting = QStringLiteral("in attesa");
const QString MailQueue::sending = QStringLiteral("in invio");
const QString MailQueue::sent = QStringLiteral("inviata");
const QString MailQueue::maybeSent = QStringLiteral("forse inviata");
const QString MailQueue::givenUp = QStringLiteral("non inviata");

namespace {

// A round that says nothing for this long is left behind: every wait in it
// is bounded well below (one mail's whole exchange, a statement).
constexpr std::chrono::seconds roundSilenceBound{300};

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + testo_sql(text) + QLatin1Char('\'');
}

QString stampSql(const QDateTime &moment)
{
    return quoted(moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

// Queued as the clock shows it (for the log) and in UTC (for the turns);
// never tried yet.
QString queueing(const Tdm &dm, const DueMail &mail, const QDateTime &moment)
{
    return QStringLiteral("INSERT INTO invii_mail (id_scadenza, data, ora, scadenza, mail, pc, stato, creata, "
                          "creata_utc, tentata) SELECT ")
           + QString::number(mail.deadline) + QStringLiteral(", ") + data_sql(sql::dateText(mail.date))
           + QStringLiteral(", ") + quoted(mail.time) + QStringLiteral(", ") + quoted(mail.text) + QStringLiteral(", ")
           + quoted(mail.address) + QStringLiteral(", ") + quoted(dm.pc) + QStringLiteral(", ")
           + quoted(MailQueue::waiting) + QStringLiteral(", ") + stampSql(moment) + QStringLiteral(", ")
           + stampSql(moment.toUTC()) + QStringLiteral(", ") + stampSql(moment)
           + QStringLiteral(" FROM rdb$database WHERE NOT EXISTS (select 1 from invii_mail WHERE id_scadenza=")
           + QString::number(mail.deadline) + QStringLiteral(" AND data=") + data_sql(sql::dateText(mail.date))
           + QStringLiteral(" AND ora=") + quoted(mail.time) + QLatin1Char(')');
}

} // namespace

MailQueue::MailQueue(Tdm &dm, PopupNotice &notice, QObject *parent)
    : QObject(parent), timer_invii(this), m_dm(dm), m_notice(notice), m_journal(MailJournal::defaultFile())
{
    timer_invii.setObjectName(QStringLiteral("timer_invii"));
    timer_invii.setInterval(roundMs);
    connect(&timer_invii, &QTimer::timeout, this, guardedSlot(this, &MailQueue::retry));
    timer_invii.start();
}

// A round still running is told to stop, and waited for within the bound
// of a job's end (see JobThread).
MailQueue::~MailQueue() = default;

QString MailQueue::retryNote()
{
    return QStringLiteral("Nuovo tentativo automatico ogni %1 minuti per %2 ore: vedere \"Registro invii email\".")
        .arg(retryMinutes)
        .arg(giveUpHours);
}

void MailQueue::enqueue(const QList<DueMail> &due)
{
    const QDateTime moment = now();
    QStringList statements;
    for (const DueMail &mail : due)
        statements << queueing(m_dm, mail, moment);
    if (m_dm.tryRun(statements))
        return;
    // Another workstation was queueing one of them at the same moment: the
    // others one by one.
    for (const QString &statement : statements)
        m_dm.tryRun({statement});
}

void MailQueue::queue(const QList<DueMail> &due)
{
    if (due.isEmpty())
        return;
    enqueue(due);
    startRound();
}

void MailQueue::retry()
{
    startRound();
}

void MailQueue::startRound()
{
    if (m_round) {
        m_again = true;
        return;
    }
    // Once the program is ending, nothing new starts.
    if (quitRequested() || !m_dm.connected())
        return;
    const MailRoundSetup setup{m_dm.databaseName, m_dm.pc, now(), m_journal};
    m_round = new JobThread(
        [setup](const JobThread::LineSink &line, const std::atomic<bool> &stop) {
            runMailRound(setup, [&line](const MailOutcome &outcome) { line(outcome.toLine()); }, stop);
        },
        roundSilenceBound, this);
    connect(m_round, &JobThread::line, this, &MailQueue::heard);
    connect(m_round, &JobThread::ended, this, guardedSlot(this, &MailQueue::roundEnded));
}

void MailQueue::heard(const QString &line)
{
    const MailOutcome outcome = MailOutcome::fromLine(line);
    m_heard = true;
    if (outcome.kind == MailOutcome::Kind::Sent)
        m_mailed << outcome.address;
    if (outcome.encryptionMissing)
        m_encryption = outcome.text;
    Q_EMIT told(outcome);
}

void MailQueue::roundEnded()
{
    std::exchange(m_round, nullptr)->deleteLater();
    const bool heard = std::exchange(m_heard, false);
    const QStringList mailed = std::exchange(m_mailed, {});
    if (std::exchange(m_again, false))
        startRound();
    if (heard)
        Q_EMIT changed();
    showMailed(m_notice, mailed);
    tellEncryption();
}

void MailQueue::tellEncryption()
{
    if (m_encryption.isEmpty())
        return;
    const QString why = std::exchange(m_encryption, QString());
    // Once an hour at most: the mails keep failing every few minutes until
    // someone acts.
    if (m_toldEncryption.isValid() && !m_toldEncryption.hasExpired(3600 * 1000))
        return;
    m_toldEncryption.start();
    m_notice.showText(PopupNotice::withClose(QStringLiteral("Le mail delle scadenze non partono: %1")
                                                 .arg(why.toHtmlEscaped())));
}

} // namespace velmora
