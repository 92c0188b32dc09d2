#pragma once

namespace velmora::bench {

// Twenty workstations on one database of 100,000 deadlines, through a
// Firebird server of the bench's own on loopback, each ticking its minute:
// prints the server's CPU time for one minute of all of them, with the
// minute asking only for its deadlines and the change counter, against
// the minute that also read the whole list again.
void reportServerLoad();

} // namespace velmora::bench
