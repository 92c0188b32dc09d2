#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

class Tdm;

// A name of this database of its own, kept in the one row of the table
// identita: the same on every workstation, and in a copy restored later.
// Calendars name the holidays by it, and the deadlines made before each
// had a name of its own. Made when the database is, or by the upgrade of
// an older one; made here if still missing.
QString databaseIdentity(Tdm &dm);

// The statements that make the table and its row in a new database, in
// order, each in a transaction of its own.
QStringList identityCreation();

// Upgrade step: the table, its key of one row, its row; appends what it ran.
void addIdentity(Tdm &dm, QStringList &ran);

} // namespace velmora
