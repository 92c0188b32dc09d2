#pragma once

#include <QDateTime>

namespace velmora {

// How the scan takes the moves of the computer's clock between its ticks.
// A jump forward of more than jumpHours() is not taken as minutes gone by
// until someone says the clock is right: a date set a day ahead by mistake
// must not announce and mail a day of deadlines. The clock set back by more
// than setBackMinutes was wrong before: what was announced for the minutes
// ahead rings again at its real minute. The changes of summer time move the
// wall clock, not the moment, and are neither.
class ClockWatch {
public:
    static constexpr int setBackMinutes = 30;
    // VELMORA_CLOCK_JUMP_HOURS when set to a whole number of hours, 12 otherwise.
    static int jumpHours();

    enum class Step {
        Go,          // an ordinary minute, or a jump said right
        SetBack,     // set back far: the minutes ahead come again
        Wait,        // nothing to announce: a question is open, or the clock was said wrong
    };
    // The minute of a tick, as the clock shows it. A jump forward asks the
    // question here; when the answer is No it is asked again an hour later,
    // unless the clock comes back first.
    Step step(const QDateTime &minute);
    // The moment the start-up check looked at.
    void checked(const QDateTime &moment);

private:
    bool clockRight(qint64 aheadSeconds);

    QDateTime m_last;      // the moment of the last minute taken, UTC
    QDateTime m_doubted;   // the moment the clock was said wrong, UTC; null while trusted
    bool m_asking = false;
};

} // namespace velmora
