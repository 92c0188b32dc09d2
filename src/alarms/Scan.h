#pragma once

#include "alarms/ClockWatch.h"
#include "db/AlarmLog.h"
#include "db/DeadlineChanges.h"

#include <QDateTime>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

namespace velmora {

class MailQueue;
struct MailOutcome;
class Tfrm_msg;
class Tdm;

namespace fb {
class ResultSet;
}

// Announces deadlines: those due in each minute, and at start-up the ones
// whose minute went by unseen. It writes nothing to the deadlines; their
// mails go to the queue.
class DeadlineScan {
public:
    // opened is told of every alarm window, so that its reloads reach the
    // pages; reread, each time the tick read the deadline lists again.
    DeadlineScan(Tdm &dm, MailQueue &mails, std::function<void(Tfrm_msg &)> opened,
                 std::function<void()> reread = {});
    ~DeadlineScan();
    DeadlineScan(const DeadlineScan &) = delete;
    DeadlineScan &operator=(const DeadlineScan &) = delete;

    // One tick, for a minute of the wall clock (date and time as shown).
    // Every deadline of this workstation due in it and not seen here opens
    // its alarm window (one sound for all), and its mail is queued when it
    // carries an address; the window shows the mail's outcome once known.
    // When the clock moved on by more than a minute since the last minute
    // scanned (a computer that slept, a clock set forward, the hour that
    // summer time skips), the deadlines of the minutes skipped are announced
    // at once, as after a lost connection: the past unseen deadlines in one
    // list, with the mails of the last giveUpHours; a jump of more than a
    // few hours is first asked about (ClockWatch). A minute that comes again
    // (a clock set back, the hour that comes twice when summer time ends)
    // announces nothing that was announced already, unless the clock went
    // back far: then it was wrong, and the minutes ahead ring again. A
    // minute counts as scanned only once its mails are queued. It asks the
    // database only for the deadlines of the minutes it covers; the lists
    // that show deadlines are read again only when the deadlines changed.
    void tick(const QDateTime &minute);
    // Lists the past unseen deadlines in one window, when there are any;
    // after a lost connection, only when one of them was missed meanwhile.
    // The mails of those missed (at most giveUpHours back) are queued too.
    // Returns the moment it looked at: its minute is covered, the scan
    // takes over from the next one. Throws NotConnected when the database
    // went away before the mails were queued.
    QDateTime startupCheck();

private:
    bool missedSinceScanned(const fb::ResultSet &past) const;
    // The rows of the set not announced yet in this run, now announced.
    QList<int> fresh(const fb::ResultSet &due);
    void announceDue(const fb::ResultSet &due, const QList<int> &rows);
    // The window listing the past unseen deadlines of the set, in place of
    // the one still open; nullptr when there is none. The log tells the
    // deadlines of the skipped minutes (by id) from those listed again.
    Tfrm_msg *listPast(const fb::ResultSet &past, const QSet<qint64> &skipped);
    // Queues the mails of the rows; each outcome goes to the window of its
    // deadline, or to the one window given. Throws NotConnected.
    void mail(const fb::ResultSet &due, const QList<int> &rows, const QHash<qint64, Tfrm_msg *> &windows,
              Tfrm_msg *list);
    void tell(const MailOutcome &outcome);

    Tdm &m_dm;
    MailQueue &m_mails;
    std::function<void(Tfrm_msg &)> m_opened;
    std::function<void()> m_reread;
    DeadlineChanges m_changes;
    QDateTime m_scanned;                // the latest minute scanned, as the clock shows it
    // The minute of every deadline announced in this run, by id, date and time.
    QHash<QString, QDateTime> m_announced;
    QPointer<Tfrm_msg> m_pastWindow;    // the list of the last check, while open
    ClockWatch m_clock;
    // The window that shows each mail's outcome, by the mail's key.
    QHash<QString, QPointer<Tfrm_msg>> m_mailWindows;
    QMetaObject::Connection m_told;
};

} // namespace velmora
