#pragma once

// Workstations as the alarm tests drive them: a scan, its windows and a
// deadline page on one data module each.

#include "ScanFixture.h"
#include "SettableClock.h"
#include "alarms/SnoozePanel.h"
#include "deadlines/DeadlineEditor.h"
#include "deadlines/DeadlinePage.h"

#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

namespace velmora::test {

inline const QString lockDeadline = QStringLiteral("UPDATE scadenze SET id=id WHERE ID=");

// One workstation: its scan, the alarm windows it opened, and its deadline
// page with the lists loaded, as "Gestione scadenze" leaves them.
struct Desk {
    ScanStation station;
    DeadlinePage page;

    Desk(const TempDatabase &db, const QString &key, const QString &connection)
        : station(db, key, connection), page(*station.dm)
    {
        dm().open(dm().t_pc, sql::users());
        page.load();
    }

    Tdm &dm() const { return *station.dm; }
    DeadlineEditor &editor() const { return *page.editor; }
    // The window of the last announcement.
    Tfrm_msg *alarm() const { return station.windows.isEmpty() ? nullptr : station.windows.last().data(); }
    int alarmCount() const { return int(station.windows.size()); }

    // The deadline clicked in the general list: in the editor, held.
    void select(const QString &id)
    {
        QVERIFY(dm().t_sca.locate(QStringLiteral("id"), {id.toLongLong()}, false));
        editor().selectRow();
        QVERIFY(dm().holds(lockDeadline, id.toLongLong()));
    }

    // The minute's tick, with the clock 20 seconds into it.
    void tick(SettableClock &clock, const QDateTime &minute)
    {
        clock.set(minute.addSecs(20));
        station.scan.tick(minute);
    }
};

// One answer from an alarm window's menu: "seen", "delete", "ignore", or
// "snooze" (ten minutes).
inline void answer(Tfrm_msg *w, const QString &action)
{
    QVERIFY(w);
    if (action == QLatin1String("seen")) {
        w->v_letto->trigger();
    } else if (action == QLatin1String("delete")) {
        w->Eliminamessaggio1->trigger();
    } else if (action == QLatin1String("ignore")) {
        w->Ignoramessaggio1->trigger();
    } else {
        w->Riproponidomani1->trigger();
        w->pnl_riproponi->rdb_min->setChecked(true);
        w->pnl_riproponi->cmb_ggmin->setEditText(QStringLiteral("10"));
        QTest::mouseClick(w->pnl_riproponi->SpeedButton1, Qt::LeftButton);
    }
}

// The deadline texts a list holds, in its order.
inline QStringList texts(const fb::ResultSet &list)
{
    QStringList out;
    const int column = list.columnIndex(QStringLiteral("scadenza"));
    for (int r = 0; r < list.rowCount(); ++r)
        out << list.value(r, column).toString();
    return out;
}

// Lets closed windows' deferred deletion happen; true when it is gone.
inline bool gone(const QPointer<Tfrm_msg> &w)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull();
}

} // namespace velmora::test
