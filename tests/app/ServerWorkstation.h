#pragma once

#include "TempRoot.h"
#include "app/Fmenu.h"
#include "db/Fdm.h"
#include "support/ScriptedDialogs.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace velmora::test {

// The server workstation, connected as at a start, its timers running. Its
// database is reached through the engine inside the client, or through the
// server given ("localhost", "127.0.0.2/port"), which then makes the
// copies and restores them. Its key is the one given.
struct ServerWorkstation {
    explicit ServerWorkstation(const QString &server = {}, const QString &key = QStringLiteral("10.0.0.7"));

    void trigger(const char *name) const;
    void insert(const QString &date, const QString &text);
    QStringList rows();

    TempRoot root;
    ScriptedDialogs dialogs;
    Tdm dm;
    std::optional<Tfrm_menu> frm;
};

// "dd/mm/yyyy text" of every deadline, in date order.
QStringList rowsOf(Tdm &dm);

// Runs the daily copy's minute; waits for the copy it started, if any.
// True when a copy was started.
bool dailyMinute(Tfrm_menu &frm, const QDateTime &minute);

// The copies in folder, by name.
QStringList copiesIn(const QString &folder);

} // namespace velmora::test
