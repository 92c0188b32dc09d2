#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace velmora {

// Fires at each new minute of the wall clock, early in that minute, and
// looks at the clock every few seconds in between: a clock that jumps (a
// computer waking from sleep, a clock set forward or back, a long event) is
// noticed within seconds. Each tick is scheduled from the clock anew, and it
// delivers the minute the clock shows when it differs from the last one
// delivered; minutes that went by in between are not delivered one by one:
// the receiver sees the jump from the minute it saw last.
class MinuteTimer : public QObject {
    Q_OBJECT
public:
    // The longest wait between two looks at the clock.
    static constexpr int lookMs = 10000;

    explicit MinuteTimer(QObject *parent = nullptr);

    // The first minute delivered is the next one to begin.
    void start();
    // The first minute delivered is the one after the moment given (up to
    // which the caller has looked already); when that minute has begun
    // meanwhile, it comes at once.
    void start(const QDateTime &from);
    void stop();
    bool isActive() const { return m_timer.isActive(); }
    // The period, for whoever shows it: one minute.
    int interval() const { return 60000; }
    // Milliseconds from the clock's moment to just inside the next minute.
    static int delayToNextMinute(const QDateTime &now);

    // The timer's own tick: schedules the next, then delivers the clock's
    // minute when it is not the last one delivered. Tests call it with a
    // set clock.
    void fire();

Q_SIGNALS:
    // The minute to scan: seconds and milliseconds zero. Later than the one
    // before, or earlier when the clock went back.
    void minute(const QDateTime &minute);

private:
    void schedule();

    QTimer m_timer;
    QDateTime m_last;   // the last minute delivered
};

} // namespace velmora
