#pragma once

#include <QtGlobal>

#include <optional>

namespace velmora {

class Tdm;

// Keeps the lists that show deadlines (the general list, the day list, the
// calendar's) up to what the database holds, rereading them only when the
// change counter moved: a quiet minute costs one single-row query.
//
// Not Firebird's events (POST_EVENT from the trigger, the client waiting on
// it): they would tell within a second, but they come over a second
// connection to a port of their own, which office firewalls often close,
// and their wait wants a thread of its own. Within the minute is soon
// enough for the lists; the alarms ask the database for their minute anyway.
class DeadlineChanges {
public:
    explicit DeadlineChanges(Tdm &dm);

    // Reads the counter; when it moved since the last look, rereads the
    // lists, each keeping the deadline it stood on. The first look always
    // rereads, and so does every look while the database has no counter.
    // True when the lists were read again.
    //
    // The counter moves when a change is made, before it is committed: a
    // look in between would read the lists without it. The look after a
    // move rereads once more, by when the run-and-commit of every change
    // has long committed.
    bool follow();

private:
    Tdm &m_dm;
    std::optional<qint64> m_seen;   // the counter at the last look
    bool m_settling = false;        // it moved at the last look
};

} // namespace velmora
