/*
 * Decides, for the minute of each tick, whether the scan goes on, plays again the minutes ahead
 * after the clock was set back, or waits. A forward jump beyond jumpHours() is put to a modal
 * question. A No is kept in m_doubted, and further ticks wait for an hour unless the clock moves
 * back before it. All moments are compared in UTC, so summer-time changes of the wall clock move
 * nothing.
 */
#include "alarms/ClockWatch.h"

#include "platform/Dialogs.h"

#include <QStringList>

namespace velmora {

namespace {

constexpr int defaultJumpHours = 12;

QString counted(qint64 n, const char *one, const char *many)
{
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

// "1 giorno, 2 ore e 5 minuti", leaving out what is zero.
QString lengthText(qint64 seconds)
{
    // Leftover seconds below a minute are dropped. For 93900 s: 1565 minutes, 1565/1440 = 1
    // giorno, 1565/60 % 24 = 2 ore, 1565 % 60 = 5 minuti, giving "1 giorno, 2 ore e 5 minuti".
    const qint64 minutes = seconds / 60;
    QStringList parts;
    if (minutes / 1440 > 0)
        parts << counted(minutes / 1440, "giorno", "giorni");
    if (minutes / 60 % 24 > 0)
        parts << counted(minutes / 60 % 24, "ora", "ore");
    if (minutes % 60 > 0)
        parts << counted(minutes % 60, "minuto", "minuti");
    const QString last = parts.takeLast();
    return parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" e ") + last;
}

} // namespace

int ClockWatch::jumpHours()
{
    bool whole = false;
    // The flag is false when the variable is unset or not a number. Zero and negative values also
    // fall back to 12.
    const int hours = qEnvironmentVariableIntValue("VELMORA_CLOCK_JUMP_HOURS", &whole);
    return whole && hours > 0 ? hours : defaultJumpHours;
}

ClockWatch::Step ClockWatch::step(const QDateTime &minute)
{
    // The question's own box lets ticks run: they wait for its answer.
    if (m_asking)
        return Step::Wait;
    const QDateTime at = minute.toUTC();
    if (m_doubted.isValid()) {
        // The clock went back before the doubted moment, so the doubt ends. m_last was not moved
        // while doubting, so the check below measures from the last minute taken.
        if (at < m_doubted)
            m_doubted = {};   // put right: the minutes since the last one taken count
        else if (m_doubted.secsTo(at) < 3600)
            return Step::Wait;
    }
    Step step = Step::Go;
    if (m_last.isValid()) {
        const qint64 ahead = m_last.secsTo(at);
        // With the default 12 hours the limit is 43200 s. The question is asked only when the jump
        // is larger.
        if (ahead > qint64(jumpHours()) * 3600 && !clockRight(ahead)) {
            // m_last stays where it was, so the minutes passed are still counted if the clock is
            // later said right.
            m_doubted = at;
            return Step::Wait;
        }
        // Going back 1800 s or more gives SetBack. A smaller backward move is an ordinary Go that
        // moves m_last back.
        if (-ahead >= setBackMinutes * 60)
            step = Step::SetBack;
    }
    // Only Go and SetBack move the last minute taken. Every Wait returns before this line.
    m_last = at;
    return step;
}

void ClockWatch::checked(const QDateTime &moment)
{
    // Sets the baseline, so the first tick measures its jump from the start-up check.
    m_last = moment.toUTC();
}

bool ClockWatch::clockRight(qint64 aheadSeconds)
{
    // Ticks that arrive while the modal box runs its events see m_asking and return Wait.
    m_asking = true;
    const bool right = dialogs().question(
        QStringLiteral("L'orologio del computer è avanzato di %1: è corretto?\n"
                       "Se è corretto (per esempio il computer era spento o in sospensione), vengono elencate le "
                       "scadenze passate nel frattempo e inviate le mail di quelle delle ultime 24 ore.")
            .arg(lengthText(aheadSeconds)));
    if (!right)
        dialogs().information(QStringLiteral("Correggere la data e l'ora del computer: le scadenze vengono annunciate "
                                             "alla loro ora quando l'orologio è giusto. Fra un'ora, se l'orologio non "
                                             "è tornato indietro, la domanda viene ripetuta."));
    m_asking = false;
    return right;
}

} // namespace velmora
