#pragma once

#include <QtGlobal>

#include <optional>

namespace velmora {

class Tdm;

// Keeps the lists that show deadlines (the general list, the day list, the
// calendar's) up to what the database holds, at the cost of what changed:
// a quiet minute costs one single-row query, a minute after a change the
// rows whose revision moved and the keys of those deleted, taken into the
// lists in place.
//
// Not Firebird's events (POST_EVENT from the trigger, the client waiting on
// it): they would tell within a second, but they come over a second
// connection to a port of their own, which office firewalls often close,
// and their wait wants a thread of its own. Within the minute is soon
// enough for the lists; the alarms ask the database for their minute anyway.
class DeadlineChanges {
public:
    explicit DeadlineChanges(Tdm &dm);

    // Reads the counter; when it moved, brings the lists up to date, each
    // keeping the deadline it stood on. They are read again whole when
    // what changed cannot be known: at the first look on a connection
    // (after a restore, say), while the database keeps no revisions (its
    // upgrade put off by a table in use), and at every look while it has
    // no counter. True when the lists changed.
    //
    // The counter moves when a change is made, before it is committed: a
    // look in between would miss it. Each look therefore takes what moved
    // since the look before the last one, by when the run-and-commit of
    // every change has long committed.
    bool follow();

private:
    // What one look reads.
    struct Look {
        qint64 counter;
        qint64 connection;   // the attachment: another one may be another database
        bool revisions;
    };
    std::optional<Look> look();
    // The changes past that revision, into the lists; false when there were none.
    bool catchUp(qint64 from);

    Tdm &m_dm;
    std::optional<Look> m_seen;      // the last look
    std::optional<qint64> m_from;    // the lists hold every change up to this counter
};

} // namespace velmora
