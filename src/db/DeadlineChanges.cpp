#include "db/DeadlineChanges.h"

#include "db/ChangeCounter.h"
#include "db/Fdm.h"

namespace velmora {

DeadlineChanges::DeadlineChanges(Tdm &dm) : m_dm(dm)
{
}

bool DeadlineChanges::follow()
{
    fb::ResultSet counter;
    m_dm.open(counter, changeCounter::reading());
    const qint64 now = counter.value(0, 0).toLongLong();
    const bool moved = !m_seen || *m_seen != now;
    if (!moved && !m_settling)
        return false;
    // A failed reread leaves the last look as it was: the next one tries again.
    m_dm.rereadDeadlines();
    m_seen = now;
    m_settling = moved;
    return true;
}

} // namespace velmora
