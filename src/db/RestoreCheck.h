#pragma once

#include "fb/Service.h"

#include <QString>

namespace velmora::maintenance {

// What the check of a restored database found: the engine left it online,
// and every table of it was read.
struct Checked {
    int tables = 0;
    qint64 rows = 0;
    // "in linea, 9 tabelle, 1.234 righe".
    QString text() const;
};

// Attaches the database just restored at path through the site that
// restored it, checks that the engine left it online, and counts the rows of
// each of its tables. A restore can end with its closing line and leave the
// database shut down (an index it could not activate): such a database would
// refuse every workstation. Throws Error saying why it cannot be used.
Checked checkRestored(const fb::ServiceSite &site, const fb::Login &login, const QString &path);

} // namespace velmora::maintenance
