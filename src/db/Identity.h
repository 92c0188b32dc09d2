#pragma once

#include <QString>

namespace velmora {

class Tdm;

// A name of this database of its own, kept in the table identita: the same
// on every workstation, and in a copy restored later. Exported calendars
// name their events by it, so importing again updates instead of adding.
// Made on the first read when the table holds none.
QString databaseIdentity(Tdm &dm);

// The statement that makes the table; its row comes with the first read.
QString identityTable();

} // namespace velmora
