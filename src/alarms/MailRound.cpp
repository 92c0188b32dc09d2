#include "alarms/MailRound.h"

#include "alarms/MailAccess.h"
#include "alarms/MailJournal.h"
#include "alarms/MailOutcome.h"
#include "alarms/MailQueue.h"
#include "alarms/MailStep.h"
#include "db/Fdm.h"
#include "db/OAuthMail.h"
#include "db/Sql.h"
#include "db/Statements.h"
#include "platform/QuitRequest.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <optional>

namespace velmora {

namespace {

constexpr int answerWidth = 1000;
const QString serverAway = QStringLiteral("non ancora tentata: server non disponibile");
const QString databaseAway = QStringLiteral("non ancora tentata: database non disponibile");
const QString deadlineGone = QStringLiteral("scadenza eliminata");
const QString deadlineMoved = QStringLiteral("scadenza spostata");
const QString addressGone = QStringLiteral("indirizzo mail tolto dalla scadenza");
const QString ownUnknown = QStringLiteral("il programma si è interrotto dopo aver consegnato la mail al server, senza "
                                          "riceverne la conferma: la mail potrebbe essere partita");
const QString othersUnknown = QStringLiteral("la postazione %1 ne ha iniziato l'invio il %2 alle %3 senza registrarne "
                                             "l'esito: la mail potrebbe essere partita");

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + testo_sql(text) + QLatin1Char('\'');
}

// A moment as a timestamp literal: the clock's, or UTC's.
QString stampSql(const QDateTime &moment)
{
    return quoted(moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

// A moment in UTC as stored, or, for the rows of earlier versions, the
// clock's as it showed.
QDateTime utcOf(const QVariant &utc, const QVariant &shown)
{
    if (!utc.isNull()) {
        QDateTime stored = utc.toDateTime();
        stored.setTimeSpec(Qt::UTC);
        return stored;
    }
    return shown.isNull() ? QDateTime() : shown.toDateTime().toUTC();
}

// A Message-ID as this program makes them: nothing that could add a header.
bool usableMessageId(const QByteArray &id)
{
    static const QRegularExpression form(QStringLiteral("^<[^<>\\s]+@[^<>\\s]+>$"));
    return form.match(QString::fromLatin1(id)).hasMatch();
}

// A mail of the queue as the round reads it.
struct Queued {
    qint64 id = 0;
    qint64 deadline = 0;
    QDate date;
    QString time;
    QString address;
    QString pc;          // the workstation that queued it
    QString state;
    QDateTime created;   // UTC
    QDateTime tried;     // UTC, null when never tried
    QDateTime triedShown;   // the clock's, as the log shows it
    QByteArray messageId;
    QString sender;      // the workstation sending it, while "in invio"
    QString answer;      // the last answer, or why it was not tried
};

class Round {
public:
    Round(Tdm &dm, const MailRoundSetup &setup, const std::function<void(const MailOutcome &)> &told,
          const std::atomic<bool> &stop)
        : m_dm(dm), m_setup(setup), m_told(told), m_stop(stop), m_journal(setup.journal),
          m_utc(setup.moment.toUTC())
    {
    }

    void run();

private:
    enum class Result { Done, ServerAway, SignInExpired };

    bool stopped() const { return m_stop || quitRequested(); }
    void settle();
    QList<Queued> read();
    // The mails to try now, in their order; the others' fate is settled here.
    QList<Queued> due(const QList<Queued> &queue);
    Result attempt(const Queued &mail);
    // Takes the mail for this workstation: "in invio", with its Message-ID,
    // before anything goes. False when another workstation took it first.
    bool take(const Queued &mail, const QByteArray &messageId, const QString &address, const QString &text);
    void giveUp(const Queued &mail, const QString &reason);
    void notTried(const Queued &mail, const QString &why, bool tellTheDatabase, bool officeMustAct = false);
    // No mail goes while the sign-in to the mail account needs repeating:
    // they wait, none given up, and the office is told.
    bool waitForSignIn(const QList<Queued> &queue);
    void tell(const Queued &mail, MailOutcome::Kind kind, const QString &address, const QString &text,
              bool encryptionMissing = false);

    Tdm &m_dm;
    const MailRoundSetup &m_setup;
    const std::function<void(const MailOutcome &)> &m_told;
    const std::atomic<bool> &m_stop;
    const MailJournal m_journal;
    const QDateTime m_utc;
    std::unique_ptr<DeadlineMailer> m_mailer;
};

void Round::tell(const Queued &mail, MailOutcome::Kind kind, const QString &address, const QString &text,
                 bool encryptionMissing)
{
    m_told({kind, mail.deadline, mail.date, mail.time, address, text, encryptionMissing});
}

void Round::run()
{
    settle();
    const QList<Queued> queue = read();
    if (waitForSignIn(queue))
        return;
    const QList<Queued> mails = due(queue);
    if (mails.isEmpty())
        return;
    m_mailer = std::make_unique<DeadlineMailer>(m_dm, m_setup.moment);
    m_mailer->setGiveUp([this] { return stopped(); });
    const auto goodbye = qScopeGuard([this] { m_mailer->close(); });
    Result last = Result::Done;
    for (int i = 0; i < mails.size(); ++i) {
        if (stopped())
            return;
        if (last == Result::ServerAway || last == Result::SignInExpired) {
            const bool signIn = last == Result::SignInExpired;
            notTried(mails[i], signIn ? signInExpiredText : serverAway, true, signIn);
            continue;
        }
        try {
            last = attempt(mails[i]);
        } catch (const NotConnected &) {
            // Without the database nothing more can be taken or recorded:
            // the rest wait for the next round.
            for (int rest = i + 1; rest < mails.size(); ++rest)
                notTried(mails[rest], databaseAway, false);
            return;
        }
    }
}

// What this workstation handed to the server earlier and could not record:
// taken, not taken, or nobody knows.
void Round::settle()
{
    const auto entries = m_journal.pending();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        fb::ResultSet row;
        m_dm.open(row, QStringLiteral("select id_scadenza, data, ora, mail, stato, pc_invio from invii_mail "
                                      "WHERE message_id=")
                           + quoted(QString::fromLatin1(it.key())));
        const bool ours = row.rowCount() == 1 && row.value(0, 5).toString() == m_setup.pc
                          && (row.value(0, 4).toString() == MailQueue::sending
                              || row.value(0, 4).toString() == MailQueue::maybeSent);
        if (ours) {
            const MailJournal::Entry &entry = it.value();
            const QString state = entry.phase == MailJournal::Phase::Accepted      ? MailQueue::sent
                                  : entry.phase == MailJournal::Phase::NotAccepted ? MailQueue::waiting
                                                                                   : MailQueue::maybeSent;
            const QString answer = entry.phase == MailJournal::Phase::DataSent ? ownUnknown : entry.answer;
            m_dm.run(QStringLiteral("UPDATE invii_mail SET stato=") + quoted(state) + QStringLiteral(", risposta=")
                     + quoted(answer.left(answerWidth)) + QStringLiteral(" WHERE message_id=")
                     + quoted(QString::fromLatin1(it.key())));
            Queued mail;
            mail.deadline = row.value(0, 0).toLongLong();
            mail.date = row.value(0, 1).toDate();
            mail.time = row.value(0, 2).toString();
            tell(mail,
                 entry.phase == MailJournal::Phase::Accepted      ? MailOutcome::Kind::Sent
                 : entry.phase == MailJournal::Phase::NotAccepted ? MailOutcome::Kind::Failed
                                                                  : MailOutcome::Kind::MaybeSent,
                 row.value(0, 3).toString(), answer);
        }
        m_journal.told(it.key());
    }
}

QList<Queued> Round::read()
{
    fb::ResultSet rows;
    m_dm.open(rows, QStringLiteral("select id, id_scadenza, data, ora, mail, pc, stato, creata, creata_utc, tentata, "
                                   "tentata_utc, tentativi, message_id, pc_invio, risposta from invii_mail WHERE stato IN (")
                        + quoted(MailQueue::waiting) + QStringLiteral(", ") + quoted(MailQueue::sending)
                        + QStringLiteral(") ORDER BY id"));
    QList<Queued> queue;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const bool triedBefore = rows.value(r, 11).toInt() > 0;
        queue << Queued{rows.value(r, 0).toLongLong(),
                        rows.value(r, 1).toLongLong(),
                        rows.value(r, 2).toDate(),
                        rows.value(r, 3).toString(),
                        rows.value(r, 4).toString(),
                        rows.value(r, 5).toString(),
                        rows.value(r, 6).toString(),
                        utcOf(rows.value(r, 8), rows.value(r, 7)),
                        // Rows of earlier versions bear the moment of queueing until tried.
                        triedBefore || !rows.isNull(r, 10) ? utcOf(rows.value(r, 10), rows.value(r, 9)) : QDateTime(),
                        rows.value(r, 9).toDateTime(),
                        rows.value(r, 12).toString().toLatin1(),
                        rows.value(r, 13).toString(),
                        rows.value(r, 14).toString()};
    }
    return queue;
}

QList<Queued> Round::due(const QList<Queued> &queue)
{
    const qint64 turn = MailQueue::retryMinutes * 60;
    QList<Queued> now;
    for (const Queued &mail : queue) {
        // A mail that waited for the sign-in gets its try once signed in again.
        const bool tooOld = mail.created.isValid() && mail.created.addSecs(MailQueue::giveUpHours * 3600) <= m_utc
                            && mail.answer != signInExpiredText;
        if (mail.state == MailQueue::sending && mail.sender != m_setup.pc) {
            // Another workstation's send: its own until it lets two turns go by.
            if (mail.tried.isValid() && mail.tried.addSecs(2 * turn) <= m_utc) {
                m_dm.run(QStringLiteral("UPDATE invii_mail SET stato=") + quoted(MailQueue::maybeSent)
                         + QStringLiteral(", risposta=")
                         + quoted(othersUnknown.arg(mail.sender, sql::dateText(mail.triedShown.date()),
                                                    sql::timeText(mail.triedShown.time())))
                         + QStringLiteral(" WHERE id=") + QString::number(mail.id) + QStringLiteral(" AND stato=")
                         + quoted(MailQueue::sending) + QStringLiteral(" AND pc_invio=") + quoted(mail.sender));
            }
            continue;
        }
        if (tooOld) {
            // The last answer stays, to say why.
            m_dm.run(QStringLiteral("UPDATE invii_mail SET stato=") + quoted(MailQueue::givenUp)
                     + QStringLiteral(" WHERE id=") + QString::number(mail.id) + QStringLiteral(" AND stato=")
                     + quoted(mail.state));
            continue;
        }
        // This workstation's own send that ended before the data went (the
        // record says nothing of it): nothing went, it goes again. Its own
        // mails go at once, then every turn; another's once it let a turn
        // go by (it is switched off).
        const bool ours = mail.pc == m_setup.pc;
        const QDateTime since = mail.tried.isValid() ? mail.tried : mail.created;
        const bool turnCome = mail.state == MailQueue::sending
                              || (ours ? !mail.tried.isValid() || mail.tried.addSecs(turn) <= m_utc
                                       : since.addSecs(2 * turn) <= m_utc);
        if (turnCome)
            now << mail;
    }
    return now;
}

Round::Result Round::attempt(const Queued &mail)
{
    // The deadline as it is now: the mail follows it.
    fb::ResultSet deadline;
    m_dm.open(deadline, QStringLiteral("select data, ora, scadenza, mail from scadenze WHERE id=")
                            + QString::number(mail.deadline));
    if (deadline.rowCount() == 0) {
        giveUp(mail, deadlineGone);
        return Result::Done;
    }
    if (deadline.value(0, 0).toDate() != mail.date || deadline.value(0, 1).toString() != mail.time) {
        giveUp(mail, deadlineMoved);
        return Result::Done;
    }
    const QString address = deadline.value(0, 3).toString().trimmed();
    if (address.isEmpty()) {
        giveUp(mail, addressGone);
        return Result::Done;
    }
    const QString text = deadline.value(0, 2).toString();
    // A mail sent again keeps its Message-ID.
    const QByteArray messageId = usableMessageId(mail.messageId) ? mail.messageId : m_mailer->newMessageId();
    if (!take(mail, messageId, address, text))
        return Result::Done;

    const MailResult result = m_mailer->send(address, {mail.deadline, mail.date, mail.time, text}, messageId, [&] {
        m_journal.record(messageId, MailJournal::Phase::DataSent);
    });
    m_journal.record(messageId, result.sent ? MailJournal::Phase::Accepted : MailJournal::Phase::NotAccepted,
                     result.answer);
    tell(mail, result.sent ? MailOutcome::Kind::Sent : MailOutcome::Kind::Failed, address, result.answer,
         result.encryptionMissing || result.signInExpired);
    m_dm.run(QStringLiteral("UPDATE invii_mail SET stato=") + quoted(result.sent ? MailQueue::sent : MailQueue::waiting)
             + QStringLiteral(", risposta=") + quoted(result.answer.left(answerWidth)) + QStringLiteral(" WHERE id=")
             + QString::number(mail.id) + QStringLiteral(" AND message_id=") + quoted(QString::fromLatin1(messageId)));
    m_journal.told(messageId);
    if (result.signInExpired)
        return Result::SignInExpired;
    return result.sent || result.ownFailure ? Result::Done : Result::ServerAway;
}

bool Round::take(const Queued &mail, const QByteArray &messageId, const QString &address, const QString &text)
{
    fb::ResultSet held;
    if (!m_dm.holdInSlot2(held, QStringLiteral("select stato, message_id from invii_mail WHERE id=")
                                    + QString::number(mail.id) + QStringLiteral(" WITH LOCK")))
        return false;   // another workstation is taking it
    const auto release = qScopeGuard([this] { m_dm.sblocca(QStringLiteral("2")); });
    if (held.rowCount() == 0 || held.value(0, 0).toString() != mail.state
        || held.value(0, 1).toString().toLatin1() != mail.messageId)
        return false;
    m_dm.commitSlot2(QStringLiteral("UPDATE invii_mail SET stato=") + quoted(MailQueue::sending)
                     + QStringLiteral(", pc_invio=") + quoted(m_setup.pc) + QStringLiteral(", message_id=")
                     + quoted(QString::fromLatin1(messageId)) + QStringLiteral(", mail=") + quoted(address.left(50))
                     + QStringLiteral(", scadenza=") + quoted(text.left(250)) + QStringLiteral(", tentata=")
                     + stampSql(m_setup.moment) + QStringLiteral(", tentata_utc=") + stampSql(m_utc)
                     + QStringLiteral(", tentativi=tentativi+1 WHERE id=") + QString::number(mail.id));
    return true;
}

void Round::giveUp(const Queued &mail, const QString &reason)
{
    m_dm.run(QStringLiteral("UPDATE invii_mail SET stato=") + quoted(MailQueue::givenUp) + QStringLiteral(", risposta=")
             + quoted(reason) + QStringLiteral(" WHERE id=") + QString::number(mail.id) + QStringLiteral(" AND stato=")
             + quoted(mail.state));
    tell(mail, MailOutcome::Kind::GivenUp, mail.address, reason);
}

// Its turn comes again after a turn, as for a mail tried: the server is
// looked for once a turn, not at every round.
void Round::notTried(const Queued &mail, const QString &why, bool tellTheDatabase, bool officeMustAct)
{
    if (tellTheDatabase)
        m_dm.run(QStringLiteral("UPDATE invii_mail SET risposta=") + quoted(why) + QStringLiteral(", tentata=")
                 + stampSql(m_setup.moment) + QStringLiteral(", tentata_utc=") + stampSql(m_utc)
                 + QStringLiteral(" WHERE id=") + QString::number(mail.id) + QStringLiteral(" AND stato=")
                 + quoted(MailQueue::waiting));
    tell(mail, MailOutcome::Kind::NotTried, mail.address, why, officeMustAct);
}

bool Round::waitForSignIn(const QList<Queued> &queue)
{
    const auto waiting = [](const Queued &mail) { return mail.state == MailQueue::waiting; };
    if (std::none_of(queue.cbegin(), queue.cend(), waiting) || !oauthMail::signInNeeded(m_dm))
        return false;
    for (const Queued &mail : queue) {
        if (waiting(mail))
            notTried(mail, signInExpiredText, mail.answer != signInExpiredText, true);
    }
    return true;
}

} // namespace

void runMailRound(const MailRoundSetup &setup, const std::function<void(const MailOutcome &)> &told,
                  const std::atomic<bool> &stop)
{
    Tdm dm;
    dm.showsBusy = false;
    dm.databaseName = setup.database;
    dm.pc = setup.pc;
    try {
        dm.connect();
        Round(dm, setup, told, stop).run();
    } catch (const std::exception &) {
        // The database went away, or refused a statement: the next round
        // looks again, and the record on the disk keeps what was not told.
    }
}

} // namespace velmora
