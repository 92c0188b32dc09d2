#pragma once

namespace velmora {
class Tdm;
}

namespace velmora::test {

// Adds a table whose unique index holds only in the database it was made
// in: in a copy restored under any other name every key is the same, the
// engine cannot activate the index and leaves the restored database shut
// down, though its restore runs to its closing line.
void setIndexTrap(Tdm &dm);

} // namespace velmora::test
