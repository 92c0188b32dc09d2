#pragma once

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

namespace velmora {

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
// is queued and tried when its deadline is announced; one that fails is
// tried again every retryMinutes for giveUpHours, by the workstation that
// queued it or, when that one has let two turns go by (it is switched off),
// by any other that runs. Every attempt first takes the mail's row with a
// lock (lock slot 2) and sends it only while it still waits: two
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
    static const QString sent;
    static const QString givenUp;

    MailQueue(Tdm &dm, PopupNotice &notice, QObject *parent = nullptr);

    // Queues the mail of each deadline that has none for its moment yet,
    // whichever workstation queued it, and tries at once every one of them
    // that still waits; after a failure the rest wait for the background.
    // Returns the error line of each that did not go out, by deadline id.
    QHash<qint64, QString> send(const QList<DueMail> &due);
    // One round of the background: the mails whose turn has come are tried
    // again, those queued more than giveUpHours ago are given up.
    void retry();

    // What a window adds under the error lines of its mails.
    static QString retryNote();

    // The background round, every roundMs while the program runs.
    QTimer timer_invii;

Q_SIGNALS:
    // invii_mail changed: the log shows it anew.
    void changed();

private:
    enum class Outcome { Busy, NotWaiting, Sent, Failed, GivenUp };
    void enqueue(const QList<DueMail> &due);
    // Takes the waiting mail of the row that meets the condition and sends
    // it; failure gets the error line.
    Outcome attempt(const QString &row, QString &address, QString &failure);

    // A notice, at most once an hour, when mails wait because the server
    // offers no encryption or the sign-in needs repeating: someone of the
    // office must act.
    void tellEncryption();

    Tdm &m_dm;
    PopupNotice &m_notice;
    QString m_encryption;   // why mails of this round wait for the office
    QElapsedTimer m_toldEncryption;
};

} // namespace velmora
