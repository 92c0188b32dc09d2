#include "platform/MinuteTimer.h"

#include "platform/Clock.h"

#include <algorithm>

namespace velmora {

namespace {

// Landing a little inside the minute keeps a timer that fires a few
// milliseconds early from seeing the minute before.
constexpr int insideMs = 50;

QDateTime minuteOf(const QDateTime &t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
}

// As the clock shows them: the hour that comes twice when summer time ends
// is the same minutes again.
bool sameMinute(const QDateTime &a, const QDateTime &b)
{
    return a.date() == b.date() && a.time() == b.time();
}

} // namespace

MinuteTimer::MinuteTimer(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &MinuteTimer::fire);
}

int MinuteTimer::delayToNextMinute(const QDateTime &now)
{
    const QTime t = now.time();
    return 60000 - (t.second() * 1000 + t.msec()) + insideMs;
}

void MinuteTimer::start()
{
    start(now());
}

void MinuteTimer::start(const QDateTime &from)
{
    m_last = minuteOf(from);
    if (!sameMinute(minuteOf(now()), m_last))
        m_timer.start(0);
    else
        schedule();
}

void MinuteTimer::stop()
{
    m_timer.stop();
}

void MinuteTimer::schedule()
{
    m_timer.start(std::min(delayToNextMinute(now()), lookMs));
}

void MinuteTimer::fire()
{
    const QDateTime current = minuteOf(now());
    // The next tick is set before the minute goes out: a slot that waits
    // inside the event loop (a sound, a box) does not hold up the minutes
    // after it, which come from a nested fire().
    schedule();
    if (m_last.isValid() && sameMinute(m_last, current))
        return;
    m_last = current;
    Q_EMIT minute(current);
}

} // namespace velmora
