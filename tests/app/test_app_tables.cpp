// The table pages as the main window opens them on a connected workstation,
// and what the deadline page shows after a yearly generation.
#include "MainWindow.h"
#include "app/Fmenu.h"
#include "db/Fdm.h"
#include "messages/Fsms.h"
#include "support/ScriptedDialogs.h"
#include "support/SettableClock.h"
#include "support/TempDatabase.h"
#include "tables/TableFixture.h"
#include "widgets/DataGrid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <optional>

using namespace velmora;
using velmora::test::ScriptedDialogs;

namespace {

// A workstation connected by its own connection step.
struct Workstation : test::MainWindow {
    // Builds the test MainWindow with a connection file that points at db. It then runs one
    // connection tick directly, so each case starts connected without waiting for the connection
    // timer.
    explicit Workstation(const test::TempDatabase &db) : MainWindow(test::connectionTo(db))
    {
        frm->connectTick();
    }

    // The rows a grid shows (its model reads the set as it stands).
    int shownRows(const char *grid) const
    {
        // The number of sections in the vertical header equals the number of rows the grid's model
        // currently shows.
        return frm->findChild<QTableView *>(QLatin1String(grid))->verticalHeader()->count();
    }

    template <class W>
    W *find(const QString &name) const
    {
        // Looks for a child of any depth under frm by object name. When nothing is found it logs
        // the name and returns null, so the log shows which control a case asked for.
        W *w = frm->findChild<W *>(name);
        if (!w)
            qWarning("no control %s", qPrintable(name));
        return w;
    }
};

} // namespace

// Each case builds its own temporary database and connected workstation, then drives the window
// through menu entries named by object name.
class TestAppTables : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opened_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("row");
        // Columns: the menu entry to trigger, the page that must be the only visible tab, the grid
        // on that page, and one INSERT, so the grid must show exactly one row.
        QTest::newRow("holidays") << "Festivit1" << "p_feste" << "dbg_feste"
                                  << "INSERT INTO festivita (giorno, mese, festa) VALUES (25, 12, 'Natale')";
        QTest::newRow("annual deadlines") << "Scadenzeannuali1" << "p_sca_ann" << "SMDBGrid3"
                                          << "INSERT INTO annuali (giorno, mese, ora, scadenza) VALUES (1, 9, '08.00', 'Inizio')";
        QTest::newRow("users") << "UtentiPC1" << "p_pc" << "SMDBGrid2"
                               << "INSERT INTO client (utente, pc) VALUES ('Rossi Maria', '10.0.0.8')";
    }
    // Connected, the entry shows the window with its page alone, the grid filled.
    void opened()
    {
        QFETCH(QString, entry);
        QFETCH(QString, page);
        QFETCH(QString, grid);
        QFETCH(QString, row);
        const test::TempDatabase db;
        db.exec({row});
        Workstation w(db);
        QVERIFY(w.dm.connected());
        // trigger() takes the object name of a menu action, for example "Festivit1" for the
        // holidays page.
        w.trigger(qPrintable(entry));
        QVERIFY(w.frm->isVisible());
        QCOMPARE(w.visibleTabs(), QStringList{page});
        QCOMPARE(w.frm->pgc_menu->currentWidget()->objectName(), page);
        // The single row inserted through db.exec above.
        QCOMPARE(w.shownRows(qPrintable(grid)), 1);
        VERIFY_DIALOGS_DONE(w.dialogs);
    }

    void reopenedPage_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("buttons");   // Elimina, Esci
        QTest::addColumn<QStringList>("rows");      // the second, by the grid's order, is clicked
        QTest::addColumn<QString>("texts");         // the table's text column, by id
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("heldElsewhere");

        const QStringList holidays{"INSERT INTO festivita (giorno, mese, festa) VALUES (1, 1, 'Capodanno')",
                                   "INSERT INTO festivita (giorno, mese, festa) VALUES (25, 12, 'Natale')"};
        const QStringList annuals{"INSERT INTO annuali (giorno, mese, ora, scadenza) VALUES (1, 9, '08.00', 'Inizio')",
                                  "INSERT INTO annuali (giorno, mese, ora, scadenza) VALUES (20, 12, '10.00', 'Natale')"};
        const QStringList users{"INSERT INTO client (utente, pc) VALUES ('Bianchi Anna', '10.0.0.8')",
                                "INSERT INTO client (utente, pc) VALUES ('Natale Rita', '10.0.0.9')"};
        // Each table gets two rows. In one, Esci is pressed between the two openings. In the
        // other, a row of the deadline page is clicked in between.
        for (const bool elsewhere : {false, true}) {
            const char *how = elsewhere ? "after a deadline was clicked" : "after Esci";
            QTest::addRow("holidays, %s", how)
                << "Festivit1" << "dbg_feste" << "edt_festa" << QStringList{"BitBtn1", "BitBtn6"} << holidays
                << "select festa from festivita order by id"
                << QStringLiteral("Selezionare prima la festività da eliminare!") << elsewhere;
            QTest::addRow("annual deadlines, %s", how)
                << "Scadenzeannuali1" << "SMDBGrid3" << "edt_sca_ann" << QStringList{"BitBtn14", "BitBtn17"} << annuals
                << "select scadenza from annuali order by id"
                << QStringLiteral("Selezionare prima la scadenza da eliminare!") << elsewhere;
            QTest::addRow("users, %s", how)
                << "UtentiPC1" << "SMDBGrid2" << "edt_utente" << QStringList{"BitBtn10", "BitBtn13"} << users
                << "select utente from client order by id"
                << QStringLiteral("Selezionare prima l'utente da eliminare!") << elsewhere;
        }
    }
    // A row clicked, the page left and opened again from the menu: while the
    // row is still held the page acts on it, the one its fields show; once
    // the lock went to another row, the fields are empty and nothing is held.
    void reopenedPage()
    {
        QFETCH(QString, entry);
        QFETCH(QString, grid);
        QFETCH(QString, field);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, rows);
        QFETCH(QString, texts);
        QFETCH(QString, refusal);
        QFETCH(bool, heldElsewhere);
        const test::TempDatabase db;
        // Besides the two table rows, one future deadline is inserted so that dbg_scad has a row 0
        // to click in the heldElsewhere variant.
        db.exec(rows + QStringList{"INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('12/20/2099', '09.00', 'Futura', 'tutti')"});
        // The clock is fixed at 10 December 2026, 10:30, so the 2099 deadline lies in the future.
        test::SettableClock clock(QDateTime(QDate(2026, 12, 10), QTime(10, 30)));
        Workstation w(db);
        w.trigger(qPrintable(entry));
        // Row 1 is the second row in the grid's order. In every data set that row is the one whose
        // text begins with "Natale".
        test::clickRow(w.find<DataGrid>(grid), 1);
        auto *text = w.find<QLineEdit>(field);
        // Only the first six characters are compared. The holiday "Natale", the deadline "Natale"
        // and the user "Natale Rita" all share them.
        QCOMPARE(text->text().left(6), QStringLiteral("Natale"));
        if (heldElsewhere) {
            w.trigger("v_scad");
            test::clickRow(w.find<DataGrid>(QStringLiteral("dbg_scad")), 0);
        } else {
            test::press(w.find<QPushButton>(buttons[1]));
            // Esci is accepted whether it hides the window or minimises it.
            QVERIFY(!w.frm->isVisible() || w.frm->isMinimized());
        }
        w.trigger(qPrintable(entry));
        // The text column is read by id before Elimina is pressed, to compare against afterwards.
        QStringList left = test::tableRows(db, texts);
        if (heldElsewhere) {
            // Once the lock is on another row, the reopened page shows empty fields. Elimina then
            // gives only the warning and the table stays as it was.
            QVERIFY(text->text().isEmpty());
            w.dialogs.ok();
            test::press(w.find<QPushButton>(buttons[0]));
            QCOMPARE(w.dialogs.texts(), QStringList{"warning: " + refusal});
        } else {
            QCOMPARE(text->text().left(6), QStringLiteral("Natale"));
            // The row-lock transaction is still active, so Elimina acts on the row the fields
            // show.
            QVERIFY(w.dm.tr_blocca.active());
            w.dialogs.yes();
            test::press(w.find<QPushButton>(buttons[0]));
            QCOMPARE(w.dialogs.texts(), QStringList{"question: Confermi ELIMINAZIONE?"});
            // The clicked row was inserted second, so it comes last by id. Dropping the last entry
            // gives the expected table after deletion.
            left.removeLast();
        }
        QCOMPARE(test::tableRows(db, texts), left);
        VERIFY_DIALOGS_DONE(w.dialogs);
    }

    // A generation for the current year: the day list and the calendar's
    // list show today's new deadline at once, not at the next minute's scan.
    void generationShownAtOnce()
    {
        const test::TempDatabase db;
        // Two annual deadlines: 10 December is today under the clock set below, and 15 December
        // comes later in the month.
        db.exec({"INSERT INTO annuali (giorno, mese, ora, scadenza) VALUES (10, 12, '11.00', 'Consiglio')",
                 "INSERT INTO annuali (giorno, mese, ora, scadenza) VALUES (15, 12, '09.00', 'Pagelle')"});
        test::SettableClock clock(QDateTime(QDate(2026, 12, 10), QTime(10, 30)));
        Workstation w(db);
        w.trigger("v_scad");
        // Before generating, today's list on the deadline page is empty.
        QCOMPARE(w.shownRows("SMDBGrid1"), 0);
        w.trigger("Scadenzeannuali1");
        // The year for the generation is typed into its field: 2026, the clock's year.
        w.frm->findChild<QLineEdit *>(QStringLiteral("edt_anno_scad"))->setText(QStringLiteral("2026"));
        // "yes" answers the confirmation and "ok" closes the completion box. The texts are checked
        // in that order below.
        w.dialogs.yes().ok();
        QTest::mouseClick(w.frm->findChild<QPushButton *>(QStringLiteral("BitBtn18")), Qt::LeftButton);
        QCOMPARE(w.dialogs.texts(), (QStringList{"question: Confermi operazione?", "information: Operazione effettuata!"}));
        // t_sca_gg holds only today's deadline, "Consiglio" on 10 December. t_sca_timer holds both
        // generated deadlines, and dbg_scad shows those 2 rows at once, without waiting for the
        // minute scan.
        QCOMPARE(w.dm.t_sca_gg.rowCount(), 1);
        QCOMPARE(w.shownRows("SMDBGrid1"), 1);
        QCOMPARE(w.dm.t_sca_timer.rowCount(), 2);
        QCOMPARE(w.shownRows("dbg_scad"), 2);
        VERIFY_DIALOGS_DONE(w.dialogs);
    }
};

// QTEST_MAIN runs every slot of TestAppTables, including the data functions that feed opened and
// reopenedPage.
QTEST_MAIN(TestAppTables)
#include "test_app_tables.moc"
