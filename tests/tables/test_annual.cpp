// The annual deadline page: its controls, the day and duplicate checks,
// the insert / change chains and the removal of the whole table.
#include "ScriptedDialogs.h"
#include "Servers.h"
#include "SettableClock.h"
#include "TableFixture.h"
#include "TcpProxy.h"
#include "db/Texts.h"
#include "tables/AnnualPage.h"
#include "widgets/MaskedTimeEdit.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// The expected rows below are the four columns joined by '|', in id order, so they follow the
// order in which rows were stored.
const QString rowsSql = QStringLiteral("select giorno, mese, ora, scadenza from annuali order by id");
// Each expected text starts with the kind of box and then the page's exact wording, as d.texts()
// reports a shown box; a change to the page's wording must be made here too.
const QString missing = QStringLiteral("warning: Dati mancanti!");
const QString noDay = QStringLiteral("warning: Il giorno del mese indicato è inesistenze!");
const QString taken = QStringLiteral("warning: Scadenza già esistente in questo giorno/mese/ora...inserimento non consentito!");
const QString takenByChange = QStringLiteral("warning: Scadenza già esistente in questo giorno/mese/ora...modifica non consentita!");
const QString askInsert = QStringLiteral("question: Confermi INSERIMENTO?");
const QString askModify = QStringLiteral("question: Confermi MODIFICA?");
const QString askRemove = QStringLiteral("question: Confermi ELIMINAZIONE?");
const QString selectModify = QStringLiteral("warning: Selezionare prima la scadenza da modificare!");
const QString selectRemove = QStringLiteral("warning: Selezionare prima la scadenza da eliminare!");

// One page opened on its own connection; the key tells workstations apart, as heldElsewhere shows
// with a second desk on 10.0.0.2. Members are destroyed in reverse order, so the page goes before
// the dm it was built on.
struct Desk {
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<AnnualPage> page;
    explicit Desk(const TempDatabase &db, const QString &key = QStringLiteral("10.0.0.1"), const QString &connection = {})
        : dm(db.connect(key, connection)), page(std::make_unique<AnnualPage>(*dm))
    {
        QVERIFY(page->open());
    }
    // The lists are zero-based: type(16, 3, …) selects indexes 15 and 2. A day or month of 0 gives
    // index -1, no selection, which missingFields uses for an absent field.
    void type(int day, int month, const QString &time, const QString &text)
    {
        page->cmb_gg_ann->setCurrentIndex(day - 1);
        page->cmb_mm_ann->setCurrentIndex(month - 1);
        page->edt_ora_ann->setText(time);
        page->edt_sca_ann->setText(text);
    }
};

// A fixed moment, 10 March at 09:00 of the given year; dayCheck shows that the page judges 29
// February against this year.
QDateTime inYear(int year)
{
    return QDateTime(QDate(year, 3, 10), QTime(9, 0));
}

} // namespace

class TestAnnual : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;

private Q_SLOTS:
    // QtTest calls init before each test function, so each test starts on a fresh database that no
    // other test has written to.
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
    }

    void controls()
    {
        ScriptedDialogs d;
        Desk w(*m_db);
        AnnualPage &p = *w.page;
        // A fresh page proposes 10.00, the same time that Pulisci and every completed insert put
        // back.
        QCOMPARE(p.edt_ora_ann->text(), QStringLiteral("10.00"));
        // The day list has 31 entries and the month list 12, so index + 1 is the day or month
        // number that type relies on.
        QCOMPARE(p.cmb_gg_ann->count(), 31);
        QCOMPARE(p.cmb_mm_ann->count(), 12);
        QStringList hours;
        for (int i = 0; i < p.cmb_ora_ann->count(); ++i)
            hours << p.cmb_ora_ann->itemText(i);
        QCOMPARE(hours, (QStringList{"08.00", "09.00", "10.00", "11.00", "12.00", "13.00", "14.00"}));
        // Chosen on the open list, the hour goes into the time field.
        p.show();
        // The hour is chosen on the open list with Return, the way a user picks it, rather than by
        // setting the index; index 5 is "13.00".
        p.cmb_ora_ann->showPopup();
        p.cmb_ora_ann->view()->setCurrentIndex(p.cmb_ora_ann->model()->index(5, 0));
        QTest::keyClick(p.cmb_ora_ann->view(), Qt::Key_Return);
        QCOMPARE(p.edt_ora_ann->text(), QStringLiteral("13.00"));
        // Its name comes from its label, as a screen reader asks it of a list.
        const QList<std::pair<QAccessibleInterface *, QAccessible::Relation>> labels =
            QAccessible::queryAccessibleInterface(p.cmb_ora_ann)->relations(QAccessible::Label);
        // The list has exactly one label relation, and that label's text is its accessible name.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0].first->text(QAccessible::Name), QStringLiteral("Ora proposta"));
        QCOMPARE(QAccessible::queryAccessibleInterface(p.edt_anno_scad)->text(QAccessible::Name),
                 QStringLiteral("Inserisci tutte le scadenze           annuali in elenco nell'anno"));
        // The full tab order starts at the grid; a control added to or moved on the page changes
        // this list.
        QCOMPARE(tabStops(&p, p.SMDBGrid3),
                 (QStringList{"SMDBGrid3", "cmb_gg_ann", "cmb_mm_ann", "edt_ora_ann", "cmb_ora_ann", "edt_sca_ann", "BitBtn16",
                              "BitBtn15", "BitBtn14", "bbt_pul_ann", "BitBtn17", "edt_anno_scad", "BitBtn18", "bbt_sta_ann",
                              "BitBtn19"}));
        QCOMPARE(p.BitBtn18->text(), QStringLiteral(" Avvia operazione"));
        QCOMPARE(p.GroupBox_imposta->title(), QStringLiteral("IMPOSTA SCADENZE"));
        QCOMPARE(p.BitBtn19->text(), QStringLiteral("Elimina tutte le scadenze annuali"));
        QCOMPARE(p.bbt_sta_ann->text(), QStringLiteral("Stampa elenco scadenze annuali"));
        // Off on a page alone: the main window wires it to the printed list and turns it on.
        QVERIFY(!p.bbt_sta_ann->isEnabled());
        // Both summary memos stay hidden on the page; test_generation reads them after a run.
        QVERIFY(p.memo_mem->isHidden());
        QVERIFY(p.memo_mem2->isHidden());
        // Letters are refused as they are typed: "2a0x27" leaves "2027", which is also the
        // four-character limit.
        QCOMPARE(p.edt_anno_scad->maxLength(), 4);
        QTest::keyClicks(p.edt_anno_scad, QStringLiteral("2a0x27"));
        QCOMPARE(p.edt_anno_scad->text(), QStringLiteral("2027"));
        // An insert of 300 characters is cut to the field's 250.
        p.edt_sca_ann->insert(QString(300, QLatin1Char('y')));
        QCOMPARE(p.edt_sca_ann->text().size(), 250);
        // Pulisci: the time back to 10.00, the year emptied.
        w.type(3, 4, QStringLiteral("08.30"), QStringLiteral("x"));
        press(p.bbt_pul_ann);
        QCOMPARE(p.edt_ora_ann->text(), QStringLiteral("10.00"));
        QVERIFY(p.edt_anno_scad->text().isEmpty());
        QVERIFY(p.edt_sca_ann->text().isEmpty());
        // Index -1 means that nothing is selected, the state type gives for a day or month of 0.
        QCOMPARE(p.cmb_gg_ann->currentIndex(), -1);
        QCOMPARE(p.cmb_mm_ann->currentIndex(), -1);
        VERIFY_DIALOGS_DONE(d);
    }

    // Text with an apostrophe and double quotes must be stored and shown exactly as typed.
    void insertAsTyped()
    {
        // The clock is in 2026 and the year field holds 2027; after the insert the year field is
        // emptied all the same.
        SettableClock clock(inYear(2026));
        ScriptedDialogs d;
        Desk w(*m_db);
        const QString text = QStringLiteral("Versamento dell'IVA \"trimestrale\"");
        w.type(16, 3, QStringLiteral("09.30"), text);
        w.page->edt_anno_scad->setText(QStringLiteral("2027"));
        // Yes answers the one confirmation that the insert asks for.
        d.yes();
        press(w.page->BitBtn16);
        QCOMPARE(d.texts(), QStringList{askInsert});
        QCOMPARE(tableRows(*m_db, rowsSql), QStringList{QStringLiteral("16|3|09.30|") + text});
        QCOMPARE(w.page->edt_ora_ann->text(), QStringLiteral("10.00"));
        QVERIFY(w.page->edt_anno_scad->text().isEmpty());
        // The grid's last column shows 1, the number of the first row in a fresh table.
        QCOMPARE(shownRow(w.page->SMDBGrid3, 0), (QStringList{"16", "3", "09.30", text, "1"}));
        VERIFY_DIALOGS_DONE(d);
    }

    void dayCheck_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<bool>("accepted");
        // The year is the clock's year: 29 February is refused in 2026 and accepted in 2028.
        QTest::newRow("31 April") << 2026 << 31 << 4 << false;
        QTest::newRow("30 February") << 2028 << 30 << 2 << false;
        QTest::newRow("29 February, leap year") << 2028 << 29 << 2 << true;
        QTest::newRow("29 February, common year") << 2026 << 29 << 2 << false;
        QTest::newRow("31 December") << 2026 << 31 << 12 << true;
    }

    void dayCheck()
    {
        QFETCH(int, year);
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(bool, accepted);
        // An existing row "Prima" gives the change in the second half of the test a row to select.
        m_db->exec({QStringLiteral("INSERT INTO annuali(giorno, mese, ora, scadenza) VALUES(1, 1, '10.00', 'Prima')")});
        SettableClock clock(inYear(year));
        ScriptedDialogs d;
        Desk w(*m_db);
        const QString stored = QStringLiteral("%1|%2|10.00|").arg(day).arg(month);

        w.type(day, month, QStringLiteral("10.00"), QStringLiteral("Nuova"));
        // Each case scripts one answer: Yes to the confirmation when the day exists, OK to the
        // warning when it does not.
        accepted ? d.yes() : d.ok();
        press(w.page->BitBtn16);
        QCOMPARE(d.texts().last(), accepted ? askInsert : noDay);

        // Row 0 is "Prima", the row that the change below rewrites in the accepted cases.
        clickRow(w.page->SMDBGrid3, 0);
        w.type(day, month, QStringLiteral("11.00"), QStringLiteral("Cambiata"));
        accepted ? d.yes() : d.ok();
        press(w.page->BitBtn15);
        QCOMPARE(d.texts().last(), accepted ? askModify : noDay);
        const QStringList rows = tableRows(*m_db, rowsSql);
        // When accepted, "Prima" takes the new day, month, 11.00 and "Cambiata", and the inserted
        // row follows it. When refused, neither the insert nor the change stored anything.
        if (accepted)
            QCOMPARE(rows, (QStringList{QStringLiteral("%1|%2|11.00|Cambiata").arg(day).arg(month), stored + QStringLiteral("Nuova")}));
        else
            QCOMPARE(rows, QStringList{QStringLiteral("1|1|10.00|Prima")});
        VERIFY_DIALOGS_DONE(d);
    }

    void sameMoment()
    {
        // Two rows on 5 May at 10.00 and 12.00: 11.00 falls between them and is free, while 12.00
        // is taken.
        m_db->exec({QStringLiteral("INSERT INTO annuali(giorno, mese, ora, scadenza) VALUES(5, 5, '10.00', 'Alle dieci')"),
                    QStringLiteral("INSERT INTO annuali(giorno, mese, ora, scadenza) VALUES(5, 5, '12.00', 'A mezzogiorno')")});
        SettableClock clock(inYear(2026));
        ScriptedDialogs d;
        Desk w(*m_db);
        // Another time on the same day is welcome; the same time is not.
        w.type(5, 5, QStringLiteral("11.00"), QStringLiteral("Alle undici"));
        d.yes();
        press(w.page->BitBtn16);
        w.type(5, 5, QStringLiteral("12.00"), QStringLiteral("Doppia"));
        d.ok();
        press(w.page->BitBtn16);
        QCOMPARE(d.texts(), (QStringList{askInsert, taken}));
        // The refusal moves nothing: the list stays on the row the insert found.
        QCOMPARE(w.dm->t_ann.value(QStringLiteral("scadenza")).toString(), QStringLiteral("Alle undici"));

        // A change may keep its own time, but not take another row's.
        int row = -1;
        // The row is found by its text, because the test does not rely on the grid's order.
        for (int r = 0; r < 3; ++r)
            if (shownRow(w.page->SMDBGrid3, r).at(3) == QLatin1String("Alle dieci"))
                row = r;
        clickRow(w.page->SMDBGrid3, row);
        // 11.00 is now held by "Alle undici", so this change is refused with takenByChange.
        w.page->edt_ora_ann->setText(QStringLiteral("11.00"));
        d.ok();
        press(w.page->BitBtn15);
        QCOMPARE(d.texts().last(), takenByChange);
        // tr_blocca stays active after the refusal, as it was after the click, so the next
        // Modifica can still run on the same row.
        QVERIFY(w.dm->tr_blocca.active());
        // Keeping its own 10.00 is allowed: the duplicate check leaves out the row being changed.
        w.page->edt_ora_ann->setText(QStringLiteral("10.00"));
        w.page->edt_sca_ann->setText(QStringLiteral("Alle dieci in punto"));
        d.yes();
        press(w.page->BitBtn15);
        // In id order: the changed row (1), the noon row (2) and the row inserted here (3).
        QCOMPARE(tableRows(*m_db, rowsSql),
                 (QStringList{"5|5|10.00|Alle dieci in punto", "5|5|12.00|A mezzogiorno", "5|5|11.00|Alle undici"}));
        VERIFY_DIALOGS_DONE(d);
    }

    void missingFields_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("text");
        // A 0 reaches type as index -1, so the field is empty; the null text leaves the
        // description empty.
        QTest::newRow("no day") << 0 << 5 << QStringLiteral("Scadenza");
        QTest::newRow("no month") << 5 << 0 << QStringLiteral("Scadenza");
        QTest::newRow("no description") << 5 << 5 << QString();
    }

    void missingFields()
    {
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(QString, text);
        m_db->exec({QStringLiteral("INSERT INTO annuali(giorno, mese, ora, scadenza) VALUES(1, 1, '10.00', 'Prima')")});
        SettableClock clock(inYear(2026));
        ScriptedDialogs d;
        Desk w(*m_db);
        w.type(day, month, QStringLiteral("09.00"), text);
        // One OK for each press. With no row clicked, Modifica and Elimina ask for a selection
        // instead of checking the fields.
        d.ok().ok().ok();
        press(w.page->BitBtn16);
        press(w.page->BitBtn15);
        press(w.page->BitBtn14);
        QCOMPARE(d.texts(), (QStringList{missing, selectModify, selectRemove}));
        QCOMPARE(tableRows(*m_db, rowsSql), QStringList{QStringLiteral("1|1|10.00|Prima")});
        VERIFY_DIALOGS_DONE(d);
    }

    // A row held on another workstation: refused, and the fields as Pulisci left them.
    void heldElsewhere()
    {
        m_db->exec({QStringLiteral("INSERT INTO annuali(giorno, mese, ora, scadenza) VALUES(1, 9, '08.00', 'Inizio lezioni')")});
        SettableClock clock(inYear(2026));
        ScriptedDialogs d;
        // Two pages on one database with different keys act as two workstations.
        Desk a(*m_db);
        Desk b(*m_db, QStringLiteral("10.0.0.2"));
        // Clicking the row on page a fills its fields and holds the row.
        clickRow(a.page->SMDBGrid3, 0);
        QCOMPARE(a.page->edt_sca_ann->text(), QStringLiteral("Inizio lezioni"));
        QCOMPARE(a.page->edt_ora_ann->text(), QStringLiteral("08.00"));
        // Page b has typed something before its click, so the check can show that the refusal
        // clears it.
        b.type(3, 3, QStringLiteral("12.00"), QStringLiteral("scritto prima"));
        b.page->edt_anno_scad->setText(QStringLiteral("2027"));
        d.ok();
        // The row held by page a is refused to page b with a plain box.
        clickRow(b.page->SMDBGrid3, 0);
        QCOMPARE(d.texts(), QStringList{QStringLiteral("plain: Record bloccato da un altro utente!")});
        // Page b is left as Pulisci leaves it: the typed text and year are lost and the time is
        // back to 10.00.
        QVERIFY(b.page->edt_sca_ann->text().isEmpty());
        QCOMPARE(b.page->cmb_gg_ann->currentIndex(), -1);
        QCOMPARE(b.page->cmb_mm_ann->currentIndex(), -1);
        QCOMPARE(b.page->edt_ora_ann->text(), QStringLiteral("10.00"));
        QVERIFY(b.page->edt_anno_scad->text().isEmpty());
        VERIFY_DIALOGS_DONE(d);
    }

    // Another workstation took the moment after this page read the table:
    // the database refuses it, the fields keep what was typed.
    void insertRefusedByTheDatabase()
    {
        SettableClock clock(inYear(2026));
        ScriptedDialogs d;
        Desk w(*m_db);
        // The row is stored only after the page has opened, so the page's own duplicate check,
        // which works on what it read, lets the insert through to the database.
        m_db->exec({QStringLiteral("INSERT INTO annuali(giorno, mese, ora, scadenza) VALUES(6, 6, '09.00', 'Altrove')")});
        w.type(6, 6, QStringLiteral("09.00"), QStringLiteral("Qui"));
        // Yes confirms the insert; OK closes the information box that reports the refusal.
        d.yes().ok();
        press(w.page->BitBtn16);
        QCOMPARE(d.texts(), (QStringList{askInsert,
                                         QStringLiteral("information: Inserimento non effettuabile...probabile duplicazione chiave!")}));
        QCOMPARE(tableRows(*m_db, rowsSql), QStringList{QStringLiteral("6|6|09.00|Altrove")});
        QCOMPARE(w.page->edt_sca_ann->text(), QStringLiteral("Qui"));
        QCOMPARE(w.page->edt_ora_ann->text(), QStringLiteral("09.00"));
        QCOMPARE(w.page->cmb_gg_ann->currentText(), QStringLiteral("6"));
        // t_ann still counts no rows, as when the page opened before "Altrove" was stored.
        QCOMPARE(w.dm->t_ann.rowCount(), 0);
        VERIFY_DIALOGS_DONE(d);
    }

    // A refused insert leaves the page on the row it holds, whatever row
    // holds the moment typed: Modifica then changes the row held.
    void refusedInsertKeepsThePageRow()
    {
        m_db->exec({QStringLiteral("INSERT INTO annuali(giorno, mese, ora, scadenza) VALUES(1, 1, '10.00', 'Prima')"),
                    QStringLiteral("INSERT INTO annuali(giorno, mese, ora, scadenza) VALUES(2, 2, '10.00', 'Seconda')")});
        SettableClock clock(inYear(2026));
        ScriptedDialogs d;
        Desk w(*m_db);
        // Row 0, "Prima", is clicked and held before the insert is tried.
        clickRow(w.page->SMDBGrid3, 0);
        // The moment typed here is Seconda's, so the insert is refused.
        w.type(2, 2, QStringLiteral("10.00"), QStringLiteral("Doppia"));
        d.ok();
        press(w.page->BitBtn16);
        QCOMPARE(d.texts(), QStringList{taken});
        // The grid stays on row 0 and the hold is kept, so Modifica below still has "Prima" to
        // change.
        QCOMPARE(w.page->SMDBGrid3->currentIndex().row(), 0);
        QVERIFY(w.dm->tr_blocca.active());
        w.page->edt_ora_ann->setText(QStringLiteral("11.00"));
        d.yes();
        press(w.page->BitBtn15);
        QCOMPARE(d.texts().last(), askModify);
        // "Prima" (id 1) took the fields as they stood, including the text "Doppia" typed for the
        // refused insert.
        QCOMPARE(tableRows(*m_db, rowsSql), (QStringList{"2|2|11.00|Doppia", "2|2|10.00|Seconda"}));
        VERIFY_DIALOGS_DONE(d);
    }

    void staleGrid_data()
    {
        // 0: the other workstation empties the table and inserts a row; 1: it changes "Prima"; 2:
        // it deletes "Prima".
        QTest::addColumn<int>("meanwhile");
        QTest::addColumn<QString>("fields");   // day, month, time, text after the click; empty: none
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("grid");   // the texts the grid shows after the click
        QTest::addColumn<QStringList>("stored");   // after "Modifica" of what the fields show
        // "Nuova" is stored after the table was emptied, so it takes Prima's number 1 again, and
        // the click on Prima's stale row fills the fields with Nuova.
        QTest::newRow("numbering restarted") << 0 << "3|3|11.00|Nuova" << QStringList{} << QStringList{"Nuova"}
                                             << QStringList{"3|3|11.00|Nuova, vista qui"};
        QTest::newRow("changed") << 1 << "5|5|09.00|Prima corretta" << QStringList{}
                                 << QStringList{"Seconda", "Prima corretta"}
                                 << QStringList{"5|5|09.00|Prima corretta, vista qui", "2|2|10.00|Seconda"};
        // A deleted row gives one box and no fields, and nothing is stored by the change that is
        // not made.
        QTest::newRow("deleted") << 2 << QString() << QStringList{"plain: Record eliminato da un altro utente!"}
                                 << QStringList{"Seconda"} << QStringList{"2|2|10.00|Seconda"};
    }
    // Two workstations through the server. The grid here was read before the
    // other workstation changed the table: a click fills the fields with the
    // row as it is held in the database, or refuses a row that is gone.
    void staleGrid()
    {
        QFETCH(int, meanwhile);
        QFETCH(QString, fields);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, grid);
        QFETCH(QStringList, stored);
        // The test is skipped when no server is reachable.
        VELMORA_SERVER_OR_SKIP(host);
        m_db->exec({QStringLiteral("INSERT INTO annuali(giorno, mese, ora, scadenza) VALUES(1, 1, '10.00', 'Prima')"),
                    QStringLiteral("INSERT INTO annuali(giorno, mese, ora, scadenza) VALUES(2, 2, '10.00', 'Seconda')")});
        // Both desks go through the server to the same file, so each sees what the other commits.
        m_db->shareWithServer();
        const QString connection = host + QLatin1Char(':') + m_db->file();
        SettableClock clock(inYear(2026));
        ScriptedDialogs d;
        Desk here(*m_db, QStringLiteral("10.0.0.1"), connection);
        Desk there(*m_db, QStringLiteral("10.0.0.2"), connection);
        if (meanwhile == 0) {
            // The three answers are, in order: confirm the removal of the whole table, close its
            // information box, confirm the insert.
            d.yes().ok().yes();
            press(there.page->BitBtn19);
            there.type(3, 3, QStringLiteral("11.00"), QStringLiteral("Nuova"));
            press(there.page->BitBtn16);
        } else {
            // The other workstation clicks row 0 to hold "Prima" before changing or deleting it.
            clickRow(there.page->SMDBGrid3, 0);
            if (meanwhile == 1)
                there.type(5, 5, QStringLiteral("09.00"), QStringLiteral("Prima corretta"));
            d.yes();
            press(meanwhile == 1 ? there.page->BitBtn15 : there.page->BitBtn14);
        }
        // The count taken here lets the check below look only at the boxes that the click raises.
        const qsizetype before = d.shown().size();

        // One OK is scripted for each box that the click is expected to raise.
        for (int i = 0; i < boxes.size(); ++i)
            d.ok();
        clickRow(here.page->SMDBGrid3, 0);   // "Prima", as read before
        QCOMPARE(d.texts().mid(before), boxes);
        // With no description the fields count as empty; otherwise they are joined as the data row
        // writes them.
        const QString shown = here.page->edt_sca_ann->text().isEmpty()
                                  ? QString()
                                  : QStringList{here.page->cmb_gg_ann->currentText(), here.page->cmb_mm_ann->currentText(),
                                                here.page->edt_ora_ann->text(), here.page->edt_sca_ann->text()}
                                        .join(QLatin1Char('|'));
        QCOMPARE(shown, fields);
        // The row is held exactly when the click filled the fields.
        QCOMPARE(here.dm->tr_blocca.active(), !fields.isEmpty());
        QStringList texts;
        for (int r = 0; r < here.page->SMDBGrid3->model()->rowCount(); ++r)
            texts << shownRow(here.page->SMDBGrid3, r).at(3);
        QCOMPARE(texts, grid);

        if (!fields.isEmpty()) {
            // The added words show that the change is written to the row as held in the database,
            // not as the stale grid read it.
            here.page->edt_sca_ann->setText(here.page->edt_sca_ann->text() + QStringLiteral(", vista qui"));
            d.yes();
            press(here.page->BitBtn15);
        }
        // The table is read through the server, the way the desks reach it.
        QCOMPARE(tableRows(*m_db, rowsSql, connection), stored);
        VERIFY_DIALOGS_DONE(d);
    }

    void lostConnection_data()
    {
        QTest::addColumn<bool>("change");
        QTest::newRow("Inserisci") << false;
        QTest::newRow("Modifica") << true;
    }
    // The server out of reach when the statement runs: the page says so,
    // never that the key was probably duplicated; the fields keep what was typed.
    void lostConnection()
    {
        QFETCH(bool, change);
        VELMORA_SERVER_OR_SKIP(host);
        m_db->exec({QStringLiteral("INSERT INTO annuali(giorno, mese, ora, scadenza) VALUES(1, 1, '10.00', 'Prima')")});
        m_db->shareWithServer();
        TcpProxy proxy(3050);
        SettableClock clock(inYear(2026));
        ScriptedDialogs d;
        // The page connects through the proxy, so cutting the proxy drops this page's connection
        // only.
        Desk w(*m_db, QStringLiteral("10.0.0.1"),
               QStringLiteral("%1/%2:%3").arg(QLatin1String(listenHost)).arg(proxy.port()).arg(m_db->file()));
        // Modifica needs a held row, so that case clicks one first.
        if (change)
            clickRow(w.page->SMDBGrid3, 0);
        w.type(3, 3, QStringLiteral("09.00"), QStringLiteral("Dopo il taglio"));
        // The connection is cut after the fields are typed and before the statement runs.
        proxy.cut();
        // Yes answers the confirmation; OK closes the warning.
        d.yes().ok();
        press(change ? w.page->BitBtn15 : w.page->BitBtn16);
        // Only two boxes appear, the confirmation and the warning; no duplicate-key information
        // box comes between them.
        QCOMPARE(d.shown().size(), 2);
        QCOMPARE(d.shown()[1].kind, QStringLiteral("warning"));
        // The warning starts with the not-connected text, followed by a newline and more detail.
        QVERIFY2(d.shown()[1].text.startsWith(notConnectedWarning() + QLatin1Char('\n')), qPrintable(d.shown()[1].text));
        QCOMPARE(w.page->edt_sca_ann->text(), QStringLiteral("Dopo il taglio"));
        QVERIFY(!w.dm->connected());
        // The check reads through the server directly, not through the cut proxy.
        QCOMPARE(tableRows(*m_db, rowsSql, host + QLatin1Char(':') + m_db->file()), QStringList{QStringLiteral("1|1|10.00|Prima")});
        VERIFY_DIALOGS_DONE(d);
    }

    void missingTime_data()
    {
        QTest::addColumn<QString>("time");
        QTest::newRow("blank") << QString();
        // "10" is a time only partly typed.
        QTest::newRow("partly typed") << QStringLiteral("10");
    }

    // Insert and change alike refuse a time that is not all there.
    void missingTime()
    {
        QFETCH(QString, time);
        m_db->exec({QStringLiteral("INSERT INTO annuali(giorno, mese, ora, scadenza) VALUES(1, 1, '10.00', 'Prima')")});
        SettableClock clock(inYear(2026));
        ScriptedDialogs d;
        Desk w(*m_db);
        w.type(2, 2, time, QStringLiteral("Senza ora"));
        // One OK for each "Dati mancanti" box, the insert's and then the change's.
        d.ok().ok();
        press(w.page->BitBtn16);
        // The click fills the time field from the row, so the incomplete time is typed again
        // afterwards.
        clickRow(w.page->SMDBGrid3, 0);
        w.page->edt_ora_ann->setText(time);
        press(w.page->BitBtn15);
        QCOMPARE(d.texts(), (QStringList{missing, missing}));
        QCOMPARE(tableRows(*m_db, rowsSql), QStringList{QStringLiteral("1|1|10.00|Prima")});
        VERIFY_DIALOGS_DONE(d);
    }

    void removeOneAndAll()
    {
        m_db->exec({QStringLiteral("INSERT INTO annuali(giorno, mese, ora, scadenza) VALUES(1, 1, '10.00', 'Prima')"),
                    QStringLiteral("INSERT INTO annuali(giorno, mese, ora, scadenza) VALUES(2, 1, '10.00', 'Seconda')"),
                    QStringLiteral("INSERT INTO annuali(giorno, mese, ora, scadenza) VALUES(3, 1, '10.00', 'Terza')")});
        SettableClock clock(inYear(2026));
        ScriptedDialogs d;
        Desk w(*m_db);
        // Row 1 is "Seconda", the row that Elimina then removes.
        clickRow(w.page->SMDBGrid3, 1);
        d.yes();
        press(w.page->BitBtn14);
        QCOMPARE(d.texts(), QStringList{QStringLiteral("question: Confermi ELIMINAZIONE?")});
        QCOMPARE(tableRows(*m_db, rowsSql), (QStringList{"1|1|10.00|Prima", "3|1|10.00|Terza"}));

        // A No to the removal of the whole table leaves both rows.
        d.no();
        press(w.page->BitBtn19);
        QCOMPARE(tableRows(*m_db, rowsSql).size(), 2);
        clickRow(w.page->SMDBGrid3, 0);
        // Yes confirms the removal; OK closes the information box that follows.
        d.yes().ok();
        press(w.page->BitBtn19);
        const QString ask = QStringLiteral("question: Continuando tutte le scadenze annuali verranno ELIMINATE?\nConfermare operazione?");
        // The first text is the single-row question, so it is skipped; the refused removal and the
        // confirmed one each asked once.
        QCOMPARE(d.texts().mid(1), (QStringList{ask, ask, QStringLiteral("information: Scadenze annuali Eliminate!")}));
        QVERIFY(!w.dm->tr_blocca.active());
        QCOMPARE(w.page->SMDBGrid3->model()->rowCount(), 0);
        QVERIFY(tableRows(*m_db, rowsSql).isEmpty());

        // The numbering starts again.
        w.type(4, 4, QStringLiteral("09.00"), QStringLiteral("Dopo"));
        d.yes();
        press(w.page->BitBtn16);
        QCOMPARE(tableRows(*m_db, QStringLiteral("select id, scadenza from annuali")), QStringList{QStringLiteral("1|Dopo")});
        VERIFY_DIALOGS_DONE(d);
    }
};

// QTEST_MAIN provides main, which runs every private slot of TestAnnual in order.
QTEST_MAIN(TestAnnual)
#include "test_annual.moc"
