#pragma once

#include "alarms/MailOutcome.h"

#include <QDate>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace velmora {

class JobThread;
class PopupNotice;
class Tdm;

// The mail of a deadline, for the moment it fell due.
struct DueMail {
    qint64 deadline = 0;
    QDate date;
    QString time;
    QString text;
    QString address;
};

// The mails of the deadlines, kept in invii_mail until they go out. A mail
// is queued when its deadline is announced and goes out in a round of the
// queue, on a thread of its own with its own attachment (see runMailRound):
// nothing here waits for the mail server. One that fails is tried again
// every retryMinutes for giveUpHours, by the workstation that queued it or,
// when that one has let a turn go by (it is switched off), by any other
// that runs; a mail is taken ("in invio") before it goes, so two
// workstations never send the same mail.
class MailQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int retryMinutes = 5;
    static constexpr int giveUpHours = 24;
    // How often the background looks for mails whose turn has come.
    static constexpr int roundMs = 60000;

    // The states, as stored and as the log shows them.
    static const QString waiting;
    static const QString sending;
    static const QString sent;
    static const QString maybeSent;
    static const QString givenUp;

    MailQueue(Tdm &dm, PopupNotice &notice, QObject *parent = nullptr);
    ~MailQueue() override;

    // Queues the mail of each deadline that has none for its moment yet,
    // whichever workstation queued it, and has a round send those whose
    // turn has come. Throws NotConnected when the database is away: then
    // nothing was queued.
    void queue(const QList<DueMail> &due);
    // A round of the background: the mails whose turn has come are tried
    // again, those queued more than giveUpHours ago are given up.
    void retry();
    // No round runs, and none is waiting to.
    bool idle() const { return !m_round && !m_again; }

    // What a window adds under the lines of its mails while one waits.
    static QString retryNote();

    // The background round, every roundMs while the program runs.
    QTimer timer_invii;

Q_SIGNALS:
    // A mail's outcome, as soon as the round knows it.
    void told(const velmora::MailOutcome &outcome);
    // invii_mail changed: the log shows it anew.
    void changed();

private:
    void enqueue(const QList<DueMail> &due);
    void startRound();
    void heard(const QString &line);
    void roundEnded();

    // A notice, at most once an hour, when mails wait because the server
    // offers no encryption or the sign-in needs repeating: someone of the
    // office must act.
    void tellEncryption();

    Tdm &m_dm;
    PopupNotice &m_notice;
    const QString m_journal;
    JobThread *m_round = nullptr;   // a child while a round runs
    bool m_again = false;           // a round was asked while one ran
    bool m_heard = false;           // the round told of a mail
    QStringList m_mailed;           // the addresses the round mailed
    QString m_encryption;           // why mails of this round wait for the office
    QElapsedTimer m_toldEncryption;
};

} // namespace velmora
