#pragma once

#include <chrono>

namespace velmora {

// How long the program may take to end once asked: a few seconds, as the
// end of a session expects. After that it is ended at once.
constexpr std::chrono::milliseconds endGrace{4000};

// How long a job on a thread of its own is given to stop once told: less
// than endGrace, so that a job that stops in time also cleans up after
// itself (its scratch files) before the program is ended.
constexpr std::chrono::milliseconds jobStopBound{2500};

// A job that has said nothing for this long (a server that accepts and then
// never answers) is given up: no wait on the network lasts for ever.
constexpr std::chrono::seconds jobSilenceBound{120};

} // namespace velmora
