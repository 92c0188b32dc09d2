// The holiday page: its controls, the row lock, the insert / change /
// delete chains and what the editor and calendar read after a change.
#include "PageFixture.h"
#include "TableFixture.h"
#include "db/Texts.h"
#include "tables/HolidayPage.h"

#include <QAccessible>

using namespace velmora;
using namespace velmora::test;

namespace {

// Rows are read in id order, which is insertion order, so tableRows lists them as inserted. The
// grid orders them by month instead: with Natale (25/12) inserted before Epifania (6/1), tableRows
// gives Natale first while grid row 1 is Natale.
const QString rowsSql = QStringLiteral("select giorno, mese, festa from festivita order by id");
// Each dialog text below is written as kind, a colon, then the message, the form in which
// d.texts() reports a shown dialog.
const QString missing = QStringLiteral("warning: Dati mancanti!");
const QString selectModify = QStringLiteral("warning: Selezionare prima la festività da modificare!");
const QString selectRemove = QStringLiteral("warning: Selezionare prima la festività da eliminare!");
const QString askInsert = QStringLiteral("question: Confermi INSERIMENTO?");
const QString askModify = QStringLiteral("question: Confermi MODIFICA?");
const QString askRemove = QStringLiteral("question: Confermi ELIMINAZIONE?");

// One workstation: a connection and a holiday page on it. dm is declared before page because the
// page is built from *dm; members are destroyed in reverse order, so the page goes before the
// connection it uses.
struct Desk {
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<HolidayPage> page;
    Desk(const TempDatabase &db, const QString &key) : dm(db.connect(key)), page(std::make_unique<HolidayPage>(*dm))
    {
        // Every test relies on the page being open before it touches the controls.
        QVERIFY(page->open());
    }
    // The combos hold values from 1 upward, so the index is value minus 1: day 31 selects index
    // 30, and a value of 0 gives index -1, which leaves the combo with no choice.
    void type(int day, int month, const QString &text)
    {
        page->cmb_gg->setCurrentIndex(day - 1);
        page->cmb_mm->setCurrentIndex(month - 1);
        page->edt_festa->setText(text);
    }
    // True only when neither combo has a choice (index -1) and the description is empty, which is
    // the state after opening, after Pulisci and after a completed change.
    bool empty() const
    {
        return page->cmb_gg->currentIndex() < 0 && page->cmb_mm->currentIndex() < 0 && page->edt_festa->text().isEmpty();
    }
};

} // namespace

// Each test function gets a database of its own, so rows inserted by one test are never seen by
// another.
class TestHolidays : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;

private Q_SLOTS:
    // QtTest calls init before every test function, including once for each data row.
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
    }

    void controls()
    {
        ScriptedDialogs d;
        Desk w(*m_db, thisPc);
        HolidayPage &p = *w.page;
        // The day list always has 31 entries, whatever month is chosen.
        QCOMPARE(p.cmb_gg->count(), 31);
        QCOMPARE(p.cmb_gg->itemText(30), QStringLiteral("31"));
        QCOMPARE(p.cmb_mm->count(), 12);
        QVERIFY(!p.cmb_gg->isEditable());
        QCOMPARE(p.cmb_mm->maxVisibleItems(), 15);
        QVERIFY(w.empty());
        QStringList buttons;
        for (QPushButton *b : {p.BitBtn3, p.BitBtn2, p.BitBtn1, p.bbt_pul_festa, p.BitBtn6, p.bbt_sta_fest})
            buttons << b->objectName() + QLatin1Char('=') + b->text();
        QCOMPARE(buttons, (QStringList{"BitBtn3=Inserisci", "BitBtn2=Modifica", "BitBtn1=Elimina", "bbt_pul_festa=Pulisci",
                                       "BitBtn6=Esci", QStringLiteral("bbt_sta_fest=Stampa elenco festività")}));
        QVERIFY(!p.bbt_sta_fest->isEnabled());
        // The buttons stand on one panel, left to right in their order.
        QCOMPARE(p.BitBtn3->parentWidget(), p.BitBtn6->parentWidget());
        // Widget positions are only meaningful once the page is laid out and shown, so the x()
        // comparisons below wait for the window to be exposed.
        p.resize(1000, 600);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        QVERIFY(p.BitBtn3->x() < p.BitBtn2->x() && p.BitBtn2->x() < p.BitBtn1->x()
                && p.BitBtn1->x() < p.bbt_pul_festa->x() && p.bbt_pul_festa->x() < p.BitBtn6->x());
        QCOMPARE(QAccessible::queryAccessibleInterface(p.edt_festa)->text(QAccessible::Name),
                 QStringLiteral("Descrizione festività"));
        QCOMPARE(QAccessible::queryAccessibleInterface(p.cmb_gg)->text(QAccessible::Name), QStringLiteral("Giorno"));
        QCOMPARE(QAccessible::queryAccessibleInterface(p.cmb_mm)->text(QAccessible::Name), QStringLiteral("Mese"));
        // Text pasted beyond the column is cut at 70 characters.
        p.edt_festa->insert(QString(90, QLatin1Char('x')));
        // The 90 pasted characters are cut to 70.
        QCOMPARE(p.edt_festa->text().size(), 70);
        // The grid shows four columns, with ID last, and a bold header font.
        const QAbstractItemModel *m = p.dbg_feste->model();
        QStringList titles;
        for (int c = 0; c < m->columnCount(); ++c)
            titles << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"GIORNO", "MESE", "FESTA", "ID"}));
        QVERIFY(m->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        VERIFY_DIALOGS_DONE(d);
    }

    // The tab key goes as the eye: the grid, the fields, the buttons, the print button.
    void tabOrder()
    {
        ScriptedDialogs d;
        Desk w(*m_db, thisPc);
        // Tab stops are walked from the grid, which comes first.
        QCOMPARE(tabStops(w.page.get(), w.page->dbg_feste),
                 (QStringList{"dbg_feste", "cmb_gg", "cmb_mm", "edt_festa", "BitBtn3", "BitBtn2", "BitBtn1", "bbt_pul_festa",
                              "BitBtn6", "bbt_sta_fest"}));
        VERIFY_DIALOGS_DONE(d);
    }

    void insertAsTyped()
    {
        ScriptedDialogs d;
        Desk w(*m_db, thisPc);
        // Apostrophes, double quotes and a doubled single quote must reach the table exactly as
        // typed.
        const QString text = QStringLiteral("Festa dell'Unità \"d'Italia\" ''");
        // 31 February is accepted: the day is not checked against the month.
        w.type(31, 2, text);
        d.yes();
        press(w.page->BitBtn3);
        QCOMPARE(d.texts(), QStringList{askInsert});
        QCOMPARE(tableRows(*m_db, rowsSql), QStringList{QStringLiteral("31|2|") + text});
        QVERIFY(w.empty());
        // An insert holds no row, and the grid shows the new row.
        QVERIFY(!w.dm->tr_blocca.active());
        QCOMPARE(w.page->dbg_feste->model()->rowCount(), 1);
        VERIFY_DIALOGS_DONE(d);
    }

    void missingFields_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("text");
        // A value of 0 reaches type() and clears that combo.
        QTest::newRow("no day") << 0 << 5 << QStringLiteral("Festa");
        QTest::newRow("no month") << 5 << 0 << QStringLiteral("Festa");
        QTest::newRow("no description") << 5 << 5 << QString();
    }

    void missingFields()
    {
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(QString, text);
        // A stored but unclicked row: no row is held, so Modifica and Elimina must ask for a
        // selection too.
        m_db->exec({QStringLiteral("INSERT INTO festivita(giorno, mese, festa) VALUES(1, 1, 'Capodanno')")});
        ScriptedDialogs d;
        Desk w(*m_db, thisPc);
        w.type(day, month, text);
        // One OK is queued for each of the three warnings, which come in button order.
        d.ok().ok().ok();
        press(w.page->BitBtn3);
        press(w.page->BitBtn2);
        press(w.page->BitBtn1);
        QCOMPARE(d.texts(), (QStringList{missing, selectModify, selectRemove}));
        QCOMPARE(tableRows(*m_db, rowsSql), QStringList{QStringLiteral("1|1|Capodanno")});
        VERIFY_DIALOGS_DONE(d);
    }

    void emptyTable()
    {
        ScriptedDialogs d;
        Desk w(*m_db, thisPc);
        // Clicking where there is no row takes no lock.
        clickRow(w.page->dbg_feste, 0);
        QVERIFY(!w.dm->tr_blocca.active());
        // Fields chosen by hand on an empty table: there is no row to act on.
        w.type(1, 1, QStringLiteral("Capodanno"));
        d.ok().ok();
        press(w.page->BitBtn2);
        press(w.page->BitBtn1);
        QCOMPARE(d.texts(), (QStringList{selectModify, selectRemove}));
        VERIFY_DIALOGS_DONE(d);
    }

    void clickHoldsAndFills()
    {
        m_db->exec({QStringLiteral("INSERT INTO festivita(giorno, mese, festa) VALUES(25, 12, 'Natale')"),
                    QStringLiteral("INSERT INTO festivita(giorno, mese, festa) VALUES(6, 1, 'Epifania')")});
        ScriptedDialogs d;
        Desk a(*m_db, thisPc);
        // The second desk uses another workstation name on the same database, so the two compete
        // for the same row lock.
        Desk b(*m_db, otherPc);
        clickRow(a.page->dbg_feste, 1);   // by month: Epifania first, Natale second
        QCOMPARE(a.page->edt_festa->text(), QStringLiteral("Natale"));
        QCOMPARE(a.page->cmb_gg->currentText(), QStringLiteral("25"));
        QCOMPARE(a.page->cmb_mm->currentText(), QStringLiteral("12"));
        QVERIFY(a.dm->tr_blocca.active());

        // The other workstation is refused the same row and gets nothing.
        b.type(3, 3, QStringLiteral("scritto prima"));
        d.ok();
        clickRow(b.page->dbg_feste, 1);
        QCOMPARE(d.texts(), QStringList{QStringLiteral("plain: Record bloccato da un altro utente!")});
        // The refused click also clears what b had typed before it.
        QVERIFY(b.empty());
        // ... and holds no row: fields typed by hand change nothing.
        b.type(26, 12, QStringLiteral("Santo Stefano"));
        d.ok();
        press(b.page->BitBtn2);
        QCOMPARE(d.texts().last(), selectModify);
        QCOMPARE(b.page->edt_festa->text(), QStringLiteral("Santo Stefano"));
        // Natale is unchanged, so b's Modifica wrote nothing.
        QCOMPARE(tableRows(*m_db, rowsSql), (QStringList{QStringLiteral("25|12|Natale"), QStringLiteral("6|1|Epifania")}));

        // Pulisci gives the row back: now the other one can take it.
        press(a.page->bbt_pul_festa);
        QVERIFY(a.empty());
        QVERIFY(!a.dm->tr_blocca.active());
        // Once a has released the row, the same click that was refused now fills b's fields.
        clickRow(b.page->dbg_feste, 1);
        QCOMPARE(b.page->edt_festa->text(), QStringLiteral("Natale"));
        VERIFY_DIALOGS_DONE(d);
    }

    void modifyAndRemove()
    {
        m_db->exec({QStringLiteral("INSERT INTO festivita(giorno, mese, festa) VALUES(25, 12, 'Natale')"),
                    QStringLiteral("INSERT INTO festivita(giorno, mese, festa) VALUES(6, 1, 'Epifania')")});
        ScriptedDialogs d;
        Desk w(*m_db, thisPc);
        clickRow(w.page->dbg_feste, 1);
        w.type(26, 12, QStringLiteral("Santo Stefano d'inverno"));
        // The first Modifica gets No, the second Yes.
        d.no().yes();
        press(w.page->BitBtn2);   // No: nothing changes, the row stays held
        QVERIFY(w.dm->tr_blocca.active());
        press(w.page->BitBtn2);
        QCOMPARE(d.texts(), (QStringList{askModify, askModify}));
        QCOMPARE(tableRows(*m_db, rowsSql),
                 (QStringList{QStringLiteral("26|12|Santo Stefano d'inverno"), QStringLiteral("6|1|Epifania")}));
        QVERIFY(w.empty());
        QVERIFY(!w.dm->tr_blocca.active());
        // The list stands on the changed row.
        QCOMPARE(w.dm->t_fes.value(QStringLiteral("festa")).toString(), QStringLiteral("Santo Stefano d'inverno"));

        // Grid row 0 is Epifania (month 1), which the removal below deletes, leaving only the
        // changed row.
        clickRow(w.page->dbg_feste, 0);
        d.yes();
        press(w.page->BitBtn1);
        QCOMPARE(d.texts().last(), askRemove);
        QCOMPARE(tableRows(*m_db, rowsSql), QStringList{QStringLiteral("26|12|Santo Stefano d'inverno")});
        QCOMPARE(w.page->dbg_feste->model()->rowCount(), 1);
        QVERIFY(w.empty());
        VERIFY_DIALOGS_DONE(d);
    }

    // The calendar and the editor search the same list: the page still
    // changes the row it holds.
    void listMovedElsewhere()
    {
        // t_fes is moved to Epifania and then reopened, so its current row no longer matches the
        // row the page holds.
        m_db->exec({QStringLiteral("INSERT INTO festivita(giorno, mese, festa) VALUES(25, 12, 'Natale')"),
                    QStringLiteral("INSERT INTO festivita(giorno, mese, festa) VALUES(6, 1, 'Epifania')")});
        ScriptedDialogs d;
        Desk w(*m_db, thisPc);
        clickRow(w.page->dbg_feste, 1);
        QVERIFY(w.dm->t_fes.locate(QStringLiteral("giorno;mese"), {qlonglong(6), qlonglong(1)}, false));
        w.dm->t_fes.close();
        w.dm->open(w.dm->t_fes, sql::holidays());
        // Only the description changes; day and month keep 25 and 12 from the click.
        w.page->edt_festa->setText(QStringLiteral("Natale del Signore"));
        d.yes();
        press(w.page->BitBtn2);
        // The update reaches Natale, the held row, and not the row t_fes was moved to.
        QCOMPARE(tableRows(*m_db, rowsSql), (QStringList{QStringLiteral("25|12|Natale del Signore"), QStringLiteral("6|1|Epifania")}));
        VERIFY_DIALOGS_DONE(d);
    }

    // The search after an insert ignores case and stops on the first match;
    // fields then typed by hand are no row's: Modifica asks for one.
    void insertFindsFirstMatch()
    {
        // The new row will differ from this one only in case and date.
        m_db->exec({QStringLiteral("INSERT INTO festivita(giorno, mese, festa) VALUES(1, 5, 'PONTE')")});
        ScriptedDialogs d;
        Desk w(*m_db, thisPc);
        w.type(2, 6, QStringLiteral("Ponte"));
        d.yes();
        press(w.page->BitBtn3);
        // After inserting "Ponte" on 2/6, the search lands on grid row 0, the older "PONTE" on
        // 1/5, because case is ignored and the first match wins.
        QCOMPARE(w.dm->t_fes.row(), 0);
        QCOMPARE(w.page->dbg_feste->currentIndex().row(), 0);
        // These values are typed after the insert cleared the held row, so they belong to no row.
        w.type(2, 5, QStringLiteral("Ponte di maggio"));
        d.ok().ok();
        press(w.page->BitBtn2);
        press(w.page->BitBtn1);
        // mid(1) skips the insert question, the first dialog shown.
        QCOMPARE(d.texts().mid(1), (QStringList{selectModify, selectRemove}));
        // Both rows stand unchanged.
        QCOMPARE(tableRows(*m_db, rowsSql), (QStringList{QStringLiteral("1|5|PONTE"), QStringLiteral("2|6|Ponte")}));
        VERIFY_DIALOGS_DONE(d);
    }

    void keyboardPick_data()
    {
        QTest::addColumn<int>("key");
        // Each data row repeats the test with a different picking key.
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    // A row reached with the arrow keys and picked with Enter or Space is
    // held and shown as a click would.
    void keyboardPick()
    {
        QFETCH(int, key);
        m_db->exec({QStringLiteral("INSERT INTO festivita(giorno, mese, festa) VALUES(25, 12, 'Natale')"),
                    QStringLiteral("INSERT INTO festivita(giorno, mese, festa) VALUES(6, 1, 'Epifania')")});
        ScriptedDialogs d;
        Desk w(*m_db, thisPc);
        w.page->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.page.get()));
        w.page->dbg_feste->setFocus();
        // Down only moves to Natale, grid row 1; the fields stay empty until a key picks it.
        QTest::keyClick(w.page->dbg_feste, Qt::Key_Down);
        QVERIFY(w.empty());
        QTest::keyClick(w.page->dbg_feste, Qt::Key(key));
        QCOMPARE(w.page->edt_festa->text(), QStringLiteral("Natale"));
        QCOMPARE(w.page->cmb_gg->currentText(), QStringLiteral("25"));
        QVERIFY(w.dm->tr_blocca.active());
        d.yes();
        // The row picked by keyboard is the one removed, leaving Epifania.
        press(w.page->BitBtn1);
        QCOMPARE(tableRows(*m_db, rowsSql), QStringList{QStringLiteral("6|1|Epifania")});
        VERIFY_DIALOGS_DONE(d);
    }

    void notConnected()
    {
        ScriptedDialogs d;
        // The Tdm is given no connection, and its database path points at a file the test never
        // creates, so open() must fail.
        Tdm dm;
        dm.databaseName = m_db->folder() + QStringLiteral("/missing.fdb");
        HolidayPage page(dm);
        d.ok();
        QVERIFY(!page.open());
        // Exactly one warning is shown. Its text starts with the fixed not-connected message and a
        // line break, and carries further text after it.
        QCOMPARE(d.shown().size(), 1);
        QCOMPARE(d.shown().first().kind, QStringLiteral("warning"));
        QVERIFY(d.shown().first().text.startsWith(notConnectedWarning() + QLatin1Char('\n')));
        QVERIFY(d.shown().first().text.size() > notConnectedWarning().size() + 1);
        VERIFY_DIALOGS_DONE(d);
    }

    // The editor's question and the calendar read the holiday just stored.
    void editorAndCalendarFollow()
    {
        // The clock is held at a set time while the test runs.
        SettableClock clock(standingNow());
        ScriptedDialogs d;
        Workstation ws(*m_db, thisPc);
        ws.show();
        // The page is built on the workstation's own connection, so its insert is what the
        // calendar and editor read.
        HolidayPage page(*ws.dm);
        QVERIFY(page.open());
        // Indexes 24 and 11 select day 25 and month 12 (value minus 1).
        page.cmb_gg->setCurrentIndex(24);
        page.cmb_mm->setCurrentIndex(11);
        page.edt_festa->setText(QStringLiteral("Natale"));
        d.yes();
        press(page.BitBtn3);

        // Choosing the 25th shows the stored holiday's description in the calendar panel.
        ws.page->calendar->calendario->setDay(25);
        QCOMPARE(ws.page->calendar->pnl_festa->text(), QStringLiteral("Natale"));
        ws.fill(QStringLiteral("Auguri"), QStringLiteral("25/12/2026"), QStringLiteral("09"), QStringLiteral("00"));
        // The holiday question is answered No, and the expected text confirms it was asked.
        d.no();
        Workstation::click(ws.editor().bbt_ins);
        QCOMPARE(d.texts().last(), QStringLiteral("question: Il giorno risulta essere festivo, confermare ugualmente?"));
        VERIFY_DIALOGS_DONE(d);
    }
};

// QTEST_MAIN supplies main, which runs every private slot in order, each after init.
QTEST_MAIN(TestHolidays)
#include "test_holidays.moc"
