#include "alarms/Scan.h"

#include "alarms/Fmsg.h"
#include "alarms/MailOutcome.h"
#include "alarms/MailQueue.h"
#include "db/Fdm.h"
#include "db/Statements.h"
#include "platform/Clock.h"

#include <QScopeGuard>

#include <numeric>

namespace velmora {

namespace {

// A minute as the clock shows it, free of any offset from UTC: the
// arithmetic runs on the wall clock, so the hour that summer time skips
// counts as skipped and the hour that comes twice is the same minutes.
QDateTime wall(const QDateTime &t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()), Qt::UTC);
}

qint64 idOf(const fb::ResultSet &rows, int r)
{
    return rows.value(r, rows.columnIndex(QStringLiteral("id"))).toLongLong();
}

QString text(const fb::ResultSet &rows, int r, const char *column)
{
    return rows.value(r, rows.columnIndex(QLatin1String(column))).toString();
}

QDate dateOf(const fb::ResultSet &rows, int r)
{
    return rows.value(r, rows.columnIndex(QStringLiteral("data"))).toDate();
}

// The row's minute, as wall() gives the clock's.
QDateTime minuteOf(const fb::ResultSet &rows, int r)
{
    return QDateTime(dateOf(rows, r), QTime::fromString(text(rows, r, "ora"), QStringLiteral("hh.mm")), Qt::UTC);
}

// The window's own copy, taken before any mail goes out: the notice lets
// other events run, and one of them may reopen the lists.
AlarmDeadline deadlineOf(const fb::ResultSet &rows, int r)
{
    return {QString::number(idOf(rows, r)), sql::dateText(dateOf(rows, r)), text(rows, r, "ora"),
            text(rows, r, "scadenza"), text(rows, r, "pc")};
}

AlarmLog::Deadline loggedOf(const fb::ResultSet &rows, int r)
{
    return {idOf(rows, r), dateOf(rows, r), text(rows, r, "ora"), text(rows, r, "scadenza")};
}

} // namespace

DeadlineScan::DeadlineScan(Tdm &dm, MailQueue &mails, std::function<void(Tfrm_msg &)> opened,
                           std::function<void()> reread)
    : m_dm(dm), m_mails(mails), m_opened(std::move(opened)), m_reread(std::move(reread)), m_changes(dm)
{
    m_told = QObject::connect(&mails, &MailQueue::told, &mails, [this](const MailOutcome &outcome) { tell(outcome); });
}

DeadlineScan::~DeadlineScan()
{
    QObject::disconnect(m_told);
}

void DeadlineScan::tick(const QDateTime &minute)
{
    const ClockWatch::Step step = m_clock.step(minute);
    if (step == ClockWatch::Step::Wait)
        return;
    const QDateTime here = wall(minute);
    if (step == ClockWatch::Step::SetBack) {
        // The clock was wrong: what it announced ahead of this minute rings
        // again at its own.
        m_announced.removeIf([&](QHash<QString, QDateTime>::iterator announced) { return announced.value() > here; });
        m_scanned = here;
    }
    const bool skipped = m_scanned.isValid() && here > m_scanned.addSecs(60);
    fb::ResultSet due;
    try {
        m_dm.open(due, skipped ? sql::unseenDueBetween(m_dm, m_scanned, here) : sql::unseenDueAt(m_dm, here));
    } catch (const std::exception &) {
        return;   // the server is away: the next minute, or the reconnection, looks again
    }
    // The lists follow what other workstations changed, once the minute's
    // alarms are out.
    const auto lists = qScopeGuard([this] {
        try {
            if (m_changes.follow() && m_reread)
                m_reread();
        } catch (const std::exception &) {
        }
    });
    const QList<int> rows = fresh(due);
    try {
        if (!rows.isEmpty() && !skipped) {
            announceDue(due, rows);
        } else if (!rows.isEmpty()) {
            fb::ResultSet past;
            m_dm.open(past, sql::pastUnseen(m_dm, minute));
            // Only the mails of the last day: older deadlines are listed, not mailed.
            QList<int> recent;
            for (int r : rows)
                if (minuteOf(due, r) > here.addSecs(-MailQueue::giveUpHours * 3600))
                    recent << r;
            QSet<qint64> skippedIds;
            for (int r : rows)
                skippedIds.insert(idOf(due, r));
            mail(due, recent, {}, listPast(past, skippedIds));
        }
    } catch (const NotConnected &) {
        return;   // not scanned: the reconnection's check takes its mails up
    }
    // A clock set back leaves the latest minute where it was.
    if (!m_scanned.isValid() || here > m_scanned)
        m_scanned = here;
}

QDateTime DeadlineScan::startupCheck()
{
    const QDateTime checked = now();
    const QDateTime here = wall(checked);
    m_dm.open(m_dm.t_sca, sql::pastUnseen(m_dm, checked));
    Tfrm_msg *list = missedSinceScanned(m_dm.t_sca) ? listPast(m_dm.t_sca, {}) : nullptr;
    m_dm.t_sca.close();
    // The mails of the deadlines missed meanwhile, as far back as a mail is
    // tried: at the first check a day, afterwards since the last minute scanned.
    const QDateTime dayBack = wall(checked.addSecs(-MailQueue::giveUpHours * 3600));
    fb::ResultSet missed;
    m_dm.open(missed, sql::unseenDueBetween(m_dm, m_scanned.isValid() && m_scanned > dayBack ? m_scanned : dayBack,
                                            here));
    fresh(missed);
    // Every mail of the minutes missed, also one whose window opened before
    // the connection went and whose mail was never queued: the queue keeps
    // one mail per deadline and moment.
    QList<int> rows(missed.rowCount());
    std::iota(rows.begin(), rows.end(), 0);
    mail(missed, rows, {}, list);
    m_scanned = here;
    m_clock.checked(checked);
    return checked;
}

QList<int> DeadlineScan::fresh(const fb::ResultSet &due)
{
    QList<int> rows;
    for (int r = 0; r < due.rowCount(); ++r) {
        const QString key = QString::number(idOf(due, r)) + QLatin1Char('|') + sql::dateText(dateOf(due, r))
                            + QLatin1Char('|') + text(due, r, "ora");
        if (m_announced.contains(key))
            continue;
        m_announced.insert(key, minuteOf(due, r));
        rows << r;
    }
    return rows;
}

void DeadlineScan::announceDue(const fb::ResultSet &due, const QList<int> &rows)
{
    QList<DueAlarm> alarms;
    for (int r : rows)
        alarms << DueAlarm{deadlineOf(due, r), !text(due, r, "mail").isEmpty()};
    const QList<Tfrm_msg *> windows = Tfrm_msg::openDeadlines(m_dm, alarms);
    QHash<qint64, Tfrm_msg *> byDeadline;
    for (int i = 0; i < windows.size(); ++i) {
        windows[i]->answersTo({m_dm.alarmLog.shown({loggedOf(due, rows[i])}, AlarmLog::Way::OnTime)});
        m_opened(*windows[i]);
        byDeadline.insert(idOf(due, rows[i]), windows[i]);
    }
    mail(due, rows, byDeadline, nullptr);
}

Tfrm_msg *DeadlineScan::listPast(const fb::ResultSet &past, const QSet<qint64> &skipped)
{
    if (past.rowCount() == 0)
        return nullptr;
    // After a lost connection or a jump of the clock the new list takes the
    // place of one still open.
    if (m_pastWindow)
        m_pastWindow->close();
    m_pastWindow = Tfrm_msg::openPast(m_dm, past);
    QList<AlarmLog::Deadline> atStart, inSkipped;
    for (int r = 0; r < past.rowCount(); ++r)
        (skipped.contains(idOf(past, r)) ? inSkipped : atStart) << loggedOf(past, r);
    const QString skippedKey = m_dm.alarmLog.shown(inSkipped, AlarmLog::Way::Skipped);
    m_pastWindow->answersTo({skippedKey, m_dm.alarmLog.shown(atStart, AlarmLog::Way::AtStart)});
    m_opened(*m_pastWindow);
    return m_pastWindow;
}

void DeadlineScan::mail(const fb::ResultSet &due, const QList<int> &rows, const QHash<qint64, Tfrm_msg *> &windows,
                        Tfrm_msg *list)
{
    m_mailWindows.removeIf([](QHash<QString, QPointer<Tfrm_msg>>::iterator shown) { return !shown.value(); });
    QList<DueMail> mails;
    for (int r : rows) {
        const QString address = text(due, r, "mail");
        if (address.isEmpty())
            continue;
        mails << DueMail{idOf(due, r), dateOf(due, r), text(due, r, "ora"), text(due, r, "scadenza"), address};
        if (Tfrm_msg *shown = list ? list : windows.value(idOf(due, r)))
            m_mailWindows.insert(MailOutcome::keyOf(idOf(due, r), dateOf(due, r), text(due, r, "ora")), shown);
    }
    m_mails.queue(mails);
}

// The window closes when it will: the outcome then goes nowhere.
void DeadlineScan::tell(const MailOutcome &outcome)
{
    const auto shown = m_mailWindows.find(outcome.key());
    if (shown == m_mailWindows.end())
        return;
    if (shown.value())
        shown.value()->showMailOutcome(outcome);
    // A mail tried again tells its window again.
    if (!shown.value() || !outcome.retried())
        m_mailWindows.erase(shown);
}

// At the first check every past deadline counts; after a lost connection,
// one whose minute came after the last minute scanned was missed meanwhile.
// The others were listed already: a window for them alone would come back
// with every reconnection.
bool DeadlineScan::missedSinceScanned(const fb::ResultSet &past) const
{
    if (!m_scanned.isValid())
        return true;
    const int date = past.columnIndex(QStringLiteral("data"));
    const int time = past.columnIndex(QStringLiteral("ora"));
    const QDate day = m_scanned.date();
    const QString minute = sql::timeText(m_scanned.time());
    for (int r = 0; r < past.rowCount(); ++r) {
        const QDate d = past.value(r, date).toDate();
        if (d > day || (d == day && past.value(r, time).toString() > minute))
            return true;
    }
    return false;
}

} // namespace velmora
