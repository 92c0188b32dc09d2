#include "db/DeadlineChanges.h"

#include "db/ChangeCounter.h"
#include "db/Fdm.h"

namespace velmora {

DeadlineChanges::DeadlineChanges(Tdm &dm) : m_dm(dm)
{
}

bool DeadlineChanges::follow()
{
    std::optional<qint64> now;
    try {
        fb::ResultSet counter;
        m_dm.open(counter, changeCounter::reading());
        now = counter.value(0, 0).toLongLong();
    } catch (const NotConnected &) {
        throw;
    } catch (const fb::Error &) {
        // No counter yet (another workstation's work kept the upgrade from
        // making it): the lists are read every minute, as before.
    }
    const bool moved = !now || !m_seen || *m_seen != *now;
    if (!moved && !m_settling)
        return false;
    // A failed reread leaves the last look as it was: the next one tries again.
    m_dm.rereadDeadlines();
    m_seen = now;
    m_settling = moved;
    return true;
}

} // namespace velmora
