#include "alarms/MailQueue.h"

#include "alarms/MailAccess.h"
#include "alarms/MailStep.h"
#include "db/Fdm.h"
#include "db/OAuthMail.h"
#include "db/Sql.h"
#include "db/Statements.h"
#include "platform/Clock.h"
#include "platform/ErrorReport.h"
#include "widgets/PopupNotice.h"

#include <QScopeGuard>

#include <utility>

namespace velmora {

const QString MailQueue::waiting = QStringLiteral("in attesa");
const QString MailQueue::sent = QStringLiteral("inviata");
const QString MailQueue::givenUp = QStringLiteral("non inviata");

namespace {

constexpr int answerWidth = 1000;

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + testo_sql(text) + QLatin1Char('\'');
}

// A moment of this workstation's clock as a timestamp literal.
QString stampSql(const QDateTime &moment)
{
    return quoted(moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

// The one mail of a deadline for its moment.
QString rowOf(const DueMail &mail)
{
    return QStringLiteral("id_scadenza=") + QString::number(mail.deadline) + QStringLiteral(" AND data=")
           + data_sql(sql::dateText(mail.date)) + QStringLiteral(" AND ora=") + quoted(mail.time);
}

QString queueing(const Tdm &dm, const DueMail &mail, const QDateTime &moment)
{
    // The first try comes at once: its time counts as the last attempt, so
    // that no other workstation steps in meanwhile.
    return QStringLiteral("INSERT INTO invii_mail (id_scadenza, data, ora, scadenza, mail, pc, stato, creata, tentata) "
                          "SELECT ")
           + QString::number(mail.deadline) + QStringLiteral(", ") + data_sql(sql::dateText(mail.date))
           + QStringLiteral(", ") + quoted(mail.time) + QStringLiteral(", ") + quoted(mail.text) + QStringLiteral(", ")
           + quoted(mail.address) + QStringLiteral(", ") + quoted(dm.pc) + QStringLiteral(", ")
           + quoted(MailQueue::waiting) + QStringLiteral(", ") + stampSql(moment) + QStringLiteral(", ")
           + stampSql(moment) + QStringLiteral(" FROM rdb$database WHERE NOT EXISTS (select 1 from invii_mail WHERE ")
           + rowOf(mail) + QLatin1Char(')');
}

// A statement that failed leaves tr_query active: undone here, rather than
// committed with the next change.
void undo(Tdm &dm)
{
    if (dm.tr_query.active())
        dm.tr_query.rollback();
}

} // namespace

MailQueue::MailQueue(Tdm &dm, PopupNotice &notice, QObject *parent)
    : QObject(parent), timer_invii(this), m_dm(dm), m_notice(notice)
{
    timer_invii.setObjectName(QStringLiteral("timer_invii"));
    timer_invii.setInterval(roundMs);
    connect(&timer_invii, &QTimer::timeout, this, guardedSlot(this, &MailQueue::retry));
    timer_invii.start();
}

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
    try {
        m_dm.run(statements);
        return;
    } catch (const NotConnected &) {
        throw;
    } catch (const fb::Error &) {
        undo(m_dm);
    }
    // Another workstation was queueing one of them at the same moment: the
    // others one by one.
    for (const QString &statement : statements) {
        try {
            m_dm.run(statement);
        } catch (const NotConnected &) {
            throw;
        } catch (const fb::Error &) {
            undo(m_dm);
        }
    }
}

QHash<qint64, QString> MailQueue::send(const QList<DueMail> &due)
{
    QHash<qint64, QString> failures;
    if (due.isEmpty())
        return failures;
    enqueue(due);
    QStringList mailed;
    QString stopped;   // the failure that stopped the rest of the round
    for (const DueMail &mail : due) {
        if (!stopped.isEmpty()) {
            failures.insert(mail.deadline, stopped);
            continue;
        }
        QString address, failure;
        const Outcome outcome = attempt(rowOf(mail), address, failure);
        if (outcome == Outcome::Sent)
            mailed << address;
        else if (outcome == Outcome::Failed)
            failures.insert(mail.deadline, stopped = failure);
    }
    Q_EMIT changed();
    showMailed(m_notice, mailed);
    tellEncryption();
    return failures;
}

void MailQueue::retry()
{
    fb::ResultSet queue;
    bool signInNeeded = false;
    try {
        m_dm.open(queue, QStringLiteral("select id, pc, creata, tentata from invii_mail WHERE stato=") + quoted(waiting)
                             + QStringLiteral(" ORDER BY id"));
        signInNeeded = queue.rowCount() > 0 && oauthMail::signInNeeded(m_dm);
    } catch (const NotConnected &) {
        return;   // the next round, once connected again
    }
    // No attempt, and none given up, until someone signs in again.
    if (signInNeeded) {
        m_encryption = signInExpiredText;
        tellEncryption();
        return;
    }
    const QDateTime moment = now();
    QStringList mailed;
    bool changedAny = false;
    for (int r = 0; r < queue.rowCount(); ++r) {
        // The workstation that queued it tries every turn; another only once
        // it let a turn go by.
        const bool ours = queue.value(r, 1).toString() == m_dm.pc;
        const QDateTime due = queue.value(r, 3).toDateTime().addSecs((ours ? 1 : 2) * retryMinutes * 60);
        const bool tooOld = queue.value(r, 2).toDateTime().addSecs(giveUpHours * 3600) <= moment;
        if (!tooOld && due > moment)
            continue;
        QString address, failure;
        Outcome outcome = Outcome::Busy;
        try {
            outcome = attempt(QStringLiteral("id=") + QString::number(queue.value(r, 0).toLongLong()), address, failure);
        } catch (const NotConnected &) {
            break;
        }
        changedAny = changedAny || outcome == Outcome::Sent || outcome == Outcome::Failed || outcome == Outcome::GivenUp;
        if (outcome == Outcome::Sent)
            mailed << address;
        // The server is still away: the next round, not the next mail.
        if (outcome == Outcome::Failed)
            break;
    }
    if (changedAny)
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

MailQueue::Outcome MailQueue::attempt(const QString &row, QString &address, QString &failure)
{
    fb::ResultSet held;
    if (!m_dm.holdInSlot2(held,
                          QStringLiteral("select stato, mail, scadenza, creata, id_scadenza, data, ora, risposta "
                                         "from invii_mail WHERE ")
                              + row + QStringLiteral(" WITH LOCK")))
        return Outcome::Busy;   // another workstation is sending it
    // Whatever fails below, the row is not held beyond this attempt.
    const auto release = qScopeGuard([this] { m_dm.sblocca(QStringLiteral("2")); });
    if (held.rowCount() == 0 || held.value(0, 0).toString() != waiting)
        return Outcome::NotWaiting;
    const QDateTime moment = now();
    const QString update = QStringLiteral("UPDATE invii_mail SET stato=");
    // A mail that waited for the sign-in gets its try once signed in again.
    if (held.value(0, 3).toDateTime().addSecs(giveUpHours * 3600) <= moment
        && held.value(0, 7).toString() != signInExpiredText) {
        m_dm.commitSlot2(update + quoted(givenUp) + QStringLiteral(" WHERE ") + row);
        return Outcome::GivenUp;
    }
    address = held.value(0, 1).toString();
    const MailResult result = mailDeadline(m_dm, address,
                                           {held.value(0, 4).toLongLong(), held.value(0, 5).toDate(),
                                            held.value(0, 6).toString(), held.value(0, 2).toString()});
    m_dm.commitSlot2(update + quoted(result.sent ? sent : waiting) + QStringLiteral(", tentata=") + stampSql(moment)
                     + QStringLiteral(", tentativi=tentativi+1, risposta=") + quoted(result.answer.left(answerWidth))
                     + QStringLiteral(" WHERE ") + row);
    if (result.sent)
        return Outcome::Sent;
    if (result.encryptionMissing || result.signInExpired)
        m_encryption = result.answer;
    failure = result.errorLine();
    return Outcome::Failed;
}

} // namespace velmora
