// The printed lists: what each prints, where, on how many pages, and when
// a list is not printed at all. Each preview is printed to a PDF file and
// read back with poppler.
#include "PdfPreview.h"
#include "ScriptedDialogs.h"
#include "TempDatabase.h"
#include "db/Statements.h"
#include "db/Texts.h"
#include "institution/InstitutionHeader.h"
#include "institution/ListLayouts.h"
#include "institution/PrintedLists.h"
#include "institution/ResultSetSource.h"
#include "report/PreviewWindow.h"
#include "report/Print.h"
#include "report/Report.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace velmora;
using namespace velmora::test;
using List = PrintedLists::List;

namespace {

// Absolute page positions are this plus a cell's offset: the Data column, at 133 mm in the layout,
// starts at 143 mm on the page.
constexpr qreal left = 10;   // the page margin: the layouts' edges count from it
// Half a millimetre allowed between a position read back from the PDF and the layout's number.
constexpr qreal tolerance = 0.5;

// Formats a word's horizontal centre with one decimal for failure messages, or "missing" when the
// word was not found.
QString centreOf(const PdfWord *w)
{
    return w ? QString::number(w->box.center().x(), 'f', 1) : QStringLiteral("missing");
}

// Checks a word's left edge against an absolute position in millimetres; callers add left
// themselves, as in left + 133 for the Data column.
#define VERIFY_AT(word, expected)                                                                      \
    do {                                                                                               \
        const PdfWord *w_ = (word);                                                                    \
        QVERIFY2(w_, "word missing");                                                                  \
        QVERIFY2(qAbs(w_->box.left() - (expected)) <= tolerance,                                        \
                 qPrintable(QStringLiteral("%1 at %2 mm, expected %3").arg(w_->text).arg(w_->box.left()).arg(expected))); \
    } while (false)

// Checks that a word is centred in a cell given relative to the margin: for the Visionata cell at
// 174 mm, 14.5 wide, the expected centre is 10 + 174 + 7.25 = 191.25 mm.
#define VERIFY_CENTRED(word, cellLeft, cellWidth)                                                      \
    do {                                                                                               \
        const PdfWord *w_ = (word);                                                                    \
        QVERIFY2(w_, "word missing");                                                                  \
        const qreal c_ = left + (cellLeft) + (cellWidth) / 2;                                          \
        QVERIFY2(qAbs(w_->box.center().x() - c_) <= tolerance,                                          \
                 qPrintable(QStringLiteral("%1 centred at %2 mm, expected %3").arg(w_->text, centreOf(w_)).arg(c_))); \
    } while (false)

// The institution row that resetTables puts back before each test's own rows; its pieces reappear
// in the two heading lines that deadlineList expects.
const QString institution = QStringLiteral(
    "INSERT INTO ente (denom, dedica, cm, indir, comune, pr, tel, mail) VALUES ('Istituto Comprensivo', 'Manzoni', "
    "'LCIC80000X', 'Via Roma 1', 'Lecco', 'LC', '0341 123456', 'ic@scuola.it')");

// A word of 100 characters with nothing a line may break at: a web
// address or a file path longer than any column.
QString longWord(const QString &start, const QString &end)
{
    QString word = start;
    // For a start of 20 characters and an end of 7, as with the web address, 73 letters are added,
    // a to z and round again; if start and end already reach 100, nothing is added.
    for (int i = 0; word.size() + end.size() < 100; ++i)
        word += QChar(u'a' + i % 26);
    return word + end;
}

// The previews on screen whose title is given.
QList<report::PreviewWindow *> previewsOf(const QString &title)
{
    // Only visible windows count, so a preview that was closed drops out of the result.
    QList<report::PreviewWindow *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<report::PreviewWindow *>(w); p && p->isVisible() && p->windowTitle() == title)
            found << p;
    return found;
}

// Runs steps one after another from the event loop. Each next step is on
// its way before a step runs, so a step that waits in a loop of its own
// does not hold back the ones after it.
class Steps : public QObject {
public:
    // The first step is queued at zero delay, so nothing runs until the event loop turns.
    explicit Steps(QList<std::function<void()>> steps) : m_steps(std::move(steps)) { QTimer::singleShot(0, this, &Steps::next); }
    // True once the last step has been started, which is not the same as finished.
    bool allStarted() const { return m_next == m_steps.size(); }

private:
    void next()
    {
        if (allStarted())
            return;
        // The step is copied and the index advanced before anything runs, so a step that re-enters
        // the event loop cannot cause the same step to run twice.
        const auto step = m_steps[m_next++];
        // Scheduled before step() runs; placed after it, the sequence would stall inside any step
        // that blocks in its own loop.
        QTimer::singleShot(50, this, &Steps::next);
        step();
    }
    QList<std::function<void()>> m_steps;
    qsizetype m_next = 0;
};

} // namespace

// One temporary database and one connection serve all slots; most tests call resetTables and
// openSources first, so they print only the rows they insert.
class TestPrintedLists : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<Tdm> m_dm;

    // Empties the four tables, puts the institution row back and then runs the given statements,
    // in that order; a statement in rows can therefore undo the institution, as noInstitutionRow
    // does.
    void resetTables(const QStringList &rows)
    {
        QStringList sql{"DELETE FROM scadenze", "DELETE FROM festivita", "DELETE FROM annuali", "DELETE FROM ente",
                        institution};
        m_db->exec(sql + rows);
    }
    // The lists print what these three tables hold once opened, so a test must call this after
    // changing rows; buttonPrintsTheSearchMenuEverything shows print using a table opened with a
    // narrower query.
    void openSources()
    {
        m_dm->open(m_dm->t_sca, sql::generalList(*m_dm));
        m_dm->open(m_dm->t_fes, sql::holidays());
        m_dm->open(m_dm->t_ann, sql::annualDeadlines());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_db = std::make_unique<TempDatabase>();
        // The address given here decides which deadlines are this workstation's: in deadlineList
        // another workstation's row is left out, while rows for this one and for 'tutti' print.
        m_dm = m_db->connect(QStringLiteral("10.0.0.1"));
    }
    void cleanupTestCase()
    {
        // The connection is dropped before the database it was opened on.
        m_dm.reset();
        m_db.reset();
    }

    // The layouts as data: every cell's text or key, points, weight, box and
    // alignment, as the printed lists are described.
    void layoutCells_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("name");   // a fixed text, or the key of a column or computed cell
        QTest::addColumn<qreal>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<qreal>("left");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");   // 0: not prescribed
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("wrap");
        // Alignments travel as ints in the data table and are compared with int(found->alignment).
        const int l = Qt::AlignLeft;
        const int c = Qt::AlignHCenter;
        // Each list has two heading cells: the institution, matched by its key, and the title,
        // matched by its fixed text, which for holidays must include the trailing blank exactly.
        const struct {
            List list;
            const char *name;
            const char *header;
            const char *title;
        } lists[] = {{List::Deadlines, "deadlines", "q_ente0", "ELENCO SCADENZE"},
                     {List::Holidays, "holidays", "q_ente1", "ELENCO FESTIVITA' "},
                     {List::Annuals, "annual", "q_ente2", "ELENCO SCADENZE ANNUALI"}};
        for (const auto &x : lists) {
            const int id = int(x.list);
            QTest::addRow("%s: institution", x.name) << id << "header" << x.header << 10.0 << true << 1.0 << 187.0 << 9.5 << l << true;
            QTest::addRow("%s: list title", x.name) << id << "header" << x.title << 14.0 << true << 0.0 << 190.0 << 0.0 << c << false;
        }
        // Each column yields two rows: its title in the header band, 9 pt bold, and its value in
        // the detail band, 10 pt regular, on the same left edge and width so titles stand over
        // their values; only values may wrap.
        const auto column = [&](List list, const char *name, const char *title, const char *key, qreal left, qreal width,
                                int align, bool wrap) {
            QTest::addRow("%s: %s title", name, key) << int(list) << "header" << QString::fromUtf8(title) << 9.0 << true << left
                                                     << width << 0.0 << align << false;
            QTest::addRow("%s: %s", name, key) << int(list) << "detail" << key << 10.0 << false << left << width << 0.0
                                               << align << wrap;
        };
        // Gaps stay between cells: the description ends at 1 + 126.5 = 127.5 mm and Data starts at
        // 133 mm.
        column(List::Deadlines, "deadlines", "Scadenza", "scadenza", 1, 126.5, l, true);
        column(List::Deadlines, "deadlines", "Data", "data", 133, 19.5, l, false);
        column(List::Deadlines, "deadlines", "Ora", "ora", 159, 12.5, l, false);
        column(List::Deadlines, "deadlines", "Visionata", "q_visionata", 174, 14.5, c, false);
        // Holidays and annual deadlines share the same three column boxes; only the first column's
        // title and key differ.
        column(List::Holidays, "holidays", "Festività", "festa", 1, 141.5, l, true);
        column(List::Holidays, "holidays", "Giorno", "giorno", 148, 8.5, c, false);
        column(List::Holidays, "holidays", "Mese", "q_mese", 162.5, 25.5, c, false);
        column(List::Annuals, "annual", "DESCRIZIONE SCADENZA", "scadenza", 1, 141.5, l, true);
        column(List::Annuals, "annual", "Giorno", "giorno", 148, 8.5, c, false);
        column(List::Annuals, "annual", "Mese", "q_mese", 162.5, 25.5, c, false);
    }
    void layoutCells()
    {
        QFETCH(int, list);
        QFETCH(QString, band);
        QFETCH(QString, name);
        QFETCH(qreal, points);
        QFETCH(bool, bold);
        QFETCH(qreal, left);
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(int, alignment);
        QFETCH(bool, wrap);
        // Picks the layout by the list number from the data row.
        const report::Layout layout = List(list) == List::Deadlines ? lists::deadlineLayout()
                                      : List(list) == List::Holidays ? lists::holidayLayout()
                                                                      : lists::annualLayout();
        // Header rows are looked up in the column header band, every other row in the detail band.
        const report::Band &cells = band == QLatin1String("header") ? layout.columnHeader : layout.detail;
        const auto found = std::find_if(cells.cells.begin(), cells.cells.end(), [&name](const report::Cell &cell) {
            // Fixed cells are found by their text, the others by their key, matching what the name
            // column holds.
            return (cell.content == report::Content::Fixed ? cell.text : cell.key) == name;
        });
        QVERIFY2(found != cells.cells.end(), qPrintable(name));
        QCOMPARE(found->points, points);
        QCOMPARE(found->bold, bold);
        QCOMPARE(found->box.left(), left);
        QCOMPARE(found->box.width(), width);
        // A height of 0 in the data means none is prescribed, so it is not compared.
        if (height > 0)
            QCOMPARE(found->box.height(), height);
        QCOMPARE(int(found->alignment), alignment);
        QCOMPARE(found->wrap, wrap);
        // The column titles stand at the bottom of the header band.
        if (band == QLatin1String("header") && points == 9)
            QVERIFY(found->box.bottom() <= 24 && found->box.bottom() >= 23);
    }

    void bands_data()
    {
        QTest::addColumn<int>("list");
        QTest::newRow("deadlines") << int(List::Deadlines);
        QTest::newRow("holidays") << int(List::Holidays);
        QTest::newRow("annual") << int(List::Annuals);
    }
    // A 24 mm header with a double frame, 5.6 mm rows with a thin one, a
    // footer without frame holding "Pag." and the number.
    void bands()
    {
        QFETCH(int, list);
        const report::Layout layout = List(list) == List::Deadlines ? lists::deadlineLayout()
                                      : List(list) == List::Holidays ? lists::holidayLayout()
                                                                      : lists::annualLayout();
        QCOMPARE(layout.columnHeader.height, 24.0);
        QCOMPARE(layout.columnHeader.frame, report::Frame::Double);
        QCOMPARE(layout.detail.height, 5.6);
        QCOMPARE(layout.detail.frame, report::Frame::Thin);
        QCOMPARE(layout.pageFooter.frame, report::Frame::None);
        QCOMPARE(layout.pageFooter.cells.size(), 1);
        // The footer's only cell is a page number whose fixed text "Pag." prefixes the number,
        // read back from the PDF as "Pag.1".
        QCOMPARE(layout.pageFooter.cells[0].content, report::Content::PageNumber);
        QCOMPARE(layout.pageFooter.cells[0].text, QStringLiteral("Pag."));
        QCOMPARE(layout.family, QStringLiteral("Liberation Sans"));
    }

    void deadlineList()
    {
        // Four deadlines out of order: two share 1 March and one of these belongs to another
        // workstation; letto is 'S', NULL and an empty string.
        resetTables({"INSERT INTO scadenze (data, ora, scadenza, letto, pc) VALUES ('2026-03-02', '08.30', "
                     "'Consegna registri', 'S', '10.0.0.1')",
                     "INSERT INTO scadenze (data, ora, scadenza, letto, pc) VALUES ('2026-03-01', '10.15', "
                     "'Riunione collegio', NULL, 'tutti')",
                     "INSERT INTO scadenze (data, ora, scadenza, letto, pc) VALUES ('2026-03-03', '12.00', "
                     "'Scrutini', '', '10.0.0.1')",
                     "INSERT INTO scadenze (data, ora, scadenza, letto, pc) VALUES ('2026-03-01', '09.00', "
                     "'Altrui', 'S', '10.0.0.2')"});
        openSources();
        PdfPreview preview;
        ScriptedDialogs dialogs;
        PrintedLists lists(*m_dm);
        lists.print(List::Deadlines);
        // The preview's title differs in case from the printed ELENCO SCADENZE heading.
        QCOMPARE(preview.titles, QStringList{"Elenco Scadenze"});
        const QList<PdfPage> &pages = preview.pdfs[0];
        QCOMPARE(pages.size(), 1);
        const PdfPage &page = pages[0];
        // A4 portrait in millimetres, within half a millimetre.
        QVERIFY(qAbs(page.width - 210) < 0.5 && qAbs(page.height - 297) < 0.5);
        // Rows come out by date and then time, the other workstation's row is missing, and only
        // 'S' shows as SI: NULL and the empty string both print NO.
        QCOMPARE(page.rows(), QStringList({"Istituto Comprensivo \"Manzoni\" - C.M. LCIC80000X",
                                           "Via Roma 1 - Lecco (LC) - Tel. 0341 123456 - E.Mail: ic@scuola.it",
                                           "ELENCO SCADENZE", "Scadenza Data Ora Visionata",
                                           "Riunione collegio 01/03/2026 10.15 NO",
                                           "Consegna registri 02/03/2026 08.30 SI", "Scrutini 03/03/2026 12.00 NO",
                                           "Pag.1"}));
        VERIFY_AT(page.word("Istituto"), left + 1);
        VERIFY_AT(page.word("Via"), left + 1);
        // The title is centred on the page: the midpoint between the first word's left and the
        // last word's right is 210 / 2 = 105 mm.
        QVERIFY(qAbs((page.word("ELENCO")->box.left() + page.word("SCADENZE")->box.right()) / 2 - 105) <= tolerance);
        VERIFY_AT(page.word("Scadenza"), left + 1);
        VERIFY_AT(page.word("Data"), left + 133);
        VERIFY_AT(page.word("Ora"), left + 159);
        VERIFY_CENTRED(page.word("Visionata"), 174.0, 14.5);
        VERIFY_AT(page.word("Riunione"), left + 1);
        VERIFY_AT(page.word("01/03/2026"), left + 133);
        VERIFY_AT(page.word("10.15"), left + 159);
        VERIFY_CENTRED(page.word("SI"), 174.0, 14.5);
        // The column titles stand at the bottom of the 24 mm header band.
        const qreal headerBottom = 10 + 24;
        QVERIFY(page.word("Visionata")->box.bottom() <= headerBottom);
        QVERIFY(page.word("Visionata")->box.bottom() >= headerBottom - 1.5);
        // One 5.6 mm band per row.
        QVERIFY(qAbs(page.word("Consegna")->box.top() - page.word("Riunione")->box.top() - 5.6) <= tolerance);
        // The page number ends at most at 200 mm, the page width less a 10 mm margin, and starts
        // right of 150 mm, so it sits on the right.
        QVERIFY(page.word("Pag.1")->box.right() <= 200 + tolerance);
        QVERIFY(page.word("Pag.1")->box.left() > 150);
        VERIFY_DIALOGS_DONE(dialogs);
    }

    void listTitle()
    {
        resetTables({"INSERT INTO festivita (giorno, mese, festa) VALUES (25, 12, 'Natale')"});
        openSources();
        PdfPreview preview;
        PrintedLists lists(*m_dm);
        lists.print(List::Holidays);
        // value() gives an empty page when nothing was printed, so the check below fails on the
        // missing words rather than on an index out of range.
        const PdfPage &page = preview.pdfs.value(0).value(0);
        const PdfWord *a = page.word("ELENCO");
        const PdfWord *b = page.word("FESTIVITA'");
        QVERIFY(a && b);
        // Centred on the page width, the trailing blank taking its small share.
        QVERIFY(qAbs((a->box.left() + b->box.right()) / 2 - 105) <= 1.5);
        // The layout keeps the trailing blank even though the text read back in holidayList shows
        // none.
        QCOMPARE(lists::holidayLayout().columnHeader.cells[1].text, QStringLiteral("ELENCO FESTIVITA' "));
    }

    void holidayList()
    {
        // Two rows carry months outside 1 to 12.
        resetTables({"INSERT INTO festivita (giorno, mese, festa) VALUES (25, 12, 'Natale')",
                     "INSERT INTO festivita (giorno, mese, festa) VALUES (1, 1, 'Capodanno')",
                     "INSERT INTO festivita (giorno, mese, festa) VALUES (15, 13, 'Festa sbagliata')",
                     "INSERT INTO festivita (giorno, mese, festa) VALUES (2, 0, 'Festa zero')"});
        openSources();
        PdfPreview preview;
        ScriptedDialogs dialogs;
        PrintedLists lists(*m_dm);
        lists.print(List::Holidays);
        QCOMPARE(preview.titles, QStringList{QStringLiteral("Elenco festività")});
        const PdfPage &page = preview.pdfs[0][0];
        // mid(2) skips the two institution lines; order is by month then day, so month 0 comes
        // first and month 13 last, and out-of-range months print no month name.
        QCOMPARE(page.rows().mid(2), QStringList({"ELENCO FESTIVITA'", "Festività Giorno Mese", "Festa zero 2",
                                                  "Capodanno 1 GENNAIO", "Natale 25 DICEMBRE",
                                                  "Festa sbagliata 15", "Pag.1"}));
        VERIFY_AT(page.word("Festività"), left + 1);
        VERIFY_AT(page.word("Capodanno"), left + 1);
        // The day is centred in its cell: 10 + 148 + 4.25 = 162.25 mm.
        VERIFY_CENTRED(page.word("25"), 148.0, 8.5);
        VERIFY_CENTRED(page.word("GENNAIO"), 162.5, 25.5);
        VERIFY_CENTRED(page.word("Mese"), 162.5, 25.5);
        VERIFY_DIALOGS_DONE(dialogs);
    }

    // Every holiday row carries its two vertical lines; annual rows none.
    void holidayLines()
    {
        resetTables({"INSERT INTO festivita (giorno, mese, festa) VALUES (25, 12, 'Natale')",
                     "INSERT INTO festivita (giorno, mese, festa) VALUES (1, 1, 'Capodanno')"});
        openSources();
        // Lays the report out directly, without preview or PDF, so the vertical lines and frames
        // can be read as geometry.
        const ResultSetSource rows(m_dm->t_fes);
        report::Report report(lists::holidayLayout(), rows);
        report.generate();
        QPrinter printer(QPrinter::HighResolution);
        const QList<report::Page> pages = report.layOut(printer);
        QCOMPARE(pages.size(), 1);
        // Two rows with two lines each.
        QCOMPARE(pages[0].lines.size(), 4);
        for (const QLineF &line : pages[0].lines) {
            QVERIFY(qFuzzyCompare(line.x1(), line.x2()));
            // The lines sit in the gaps between columns: 144.5 between the name's end at 142.5 and
            // Giorno at 148, 160 between Giorno's end at 156.5 and Mese at 162.5.
            QVERIFY(qFuzzyCompare(line.x1(), left + 144.5) || qFuzzyCompare(line.x1(), left + 160));
            QVERIFY(qFuzzyCompare(line.length(), 5.6));
        }
        // The header band framed twice as wide as the rows.
        QCOMPARE(pages[0].frames[0].box, QRectF(10, 10, 190, 24));
        QCOMPARE(pages[0].frames[0].width, 2 * pages[0].frames[1].width);
        // The first row's frame starts where the header's ends, at 10 + 24 = 34 mm.
        QCOMPARE(pages[0].frames[1].box, QRectF(10, 34, 190, 5.6));
        QVERIFY(lists::annualLayout().detail.verticalLines.isEmpty());
    }

    // A long description wraps and its row grows; the next row follows it.
    void annualListWraps()
    {
        // The 235 x's become 26 groups of "parola01 " with one x left over, so the text has 14 +
        // 235 = 249 characters and left(250) keeps it whole.
        const QString longText = QStringLiteral("Dichiarazione ") + QString(235, u'x').replace(
                                     QRegularExpression(QStringLiteral("x{9}")), QStringLiteral("parola01 "));
        resetTables({QStringLiteral("INSERT INTO annuali (giorno, mese, ora, scadenza) VALUES (10, 2, '08.00', '")
                         + longText.left(250) + QStringLiteral("')"),
                     "INSERT INTO annuali (giorno, mese, ora, scadenza) VALUES (20, 3, '09.00', 'Inventario')"});
        openSources();
        PdfPreview preview;
        PrintedLists lists(*m_dm);
        lists.print(List::Annuals);
        QCOMPARE(preview.titles, QStringList{"Elenco scadenze annuali"});
        const PdfPage &page = preview.pdfs[0][0];
        const QStringList rows = page.rows();
        // Rows 0 and 1 are the institution lines.
        QCOMPARE(rows.mid(2, 2), QStringList({"ELENCO SCADENZE ANNUALI", "DESCRIZIONE SCADENZA Giorno Mese"}));
        QVERIFY(rows[4].startsWith("Dichiarazione parola01"));
        // Day and month print on the first line of the wrapped row.
        QVERIFY(rows[4].endsWith("10 FEBBRAIO"));
        QVERIFY(rows[5].startsWith("parola01"));   // the second line of the same row
        QCOMPARE(rows.last(), QStringLiteral("Pag.1"));
        // The annual list prints no time, although each row has one.
        QVERIFY(!rows.join(' ').contains("08.00"));
        const PdfWord *first = page.word("Dichiarazione");
        const PdfWord *next = page.word("Inventario");
        // Inventario starts more than a plain 5.6 mm row plus 3 mm below, so the first row grew
        // with its extra lines.
        QVERIFY(next->box.top() - first->box.top() > 5.6 + 3);
        // No wrapped word passes the description column's right edge, 10 + 1 + 141.5 = 152.5 mm.
        for (const PdfWord &w : page.words())
            if (w.text.startsWith("parola"))
                QVERIFY(w.box.right() <= left + 1 + 141.5 + tolerance);
        VERIFY_CENTRED(page.word("FEBBRAIO"), 162.5, 25.5);
        VERIFY_CENTRED(page.word("10"), 148.0, 8.5);
    }

    // More rows than one page holds: every page has the header, the title,
    // the column titles and its own number.
    void manyPages()
    {
        QStringList rows;
        // 120 deadlines on one day, one minute apart from 08.00 to 09.59, numbered 001 to 120 so
        // their order and count can be read back.
        for (int i = 0; i < 120; ++i)
            rows << QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('2026-04-01', '%1', "
                                   "'Scadenza %2', 'tutti')")
                        .arg(QTime(8, 0).addSecs(60 * i).toString("hh.mm"))
                        .arg(i + 1, 3, 10, QLatin1Char('0'));
        // Only the deadlines are replaced; the heading check below relies on the institution row
        // left by the earlier slots, which run in declaration order.
        m_db->exec({"DELETE FROM scadenze"});
        m_db->exec(rows);
        openSources();
        PdfPreview preview;
        PrintedLists lists(*m_dm);
        lists.print(List::Deadlines);
        const QList<PdfPage> &pages = preview.pdfs[0];
        QCOMPARE(pages.size(), 3);
        int printed = 0;
        for (int p = 0; p < pages.size(); ++p) {
            const QStringList texts = pages[p].rows();
            QVERIFY(texts[0].startsWith("Istituto Comprensivo"));
            QCOMPARE(texts[2], QStringLiteral("ELENCO SCADENZE"));
            QCOMPARE(texts[3], QStringLiteral("Scadenza Data Ora Visionata"));
            QCOMPARE(texts.last(), QStringLiteral("Pag.%1").arg(p + 1));
            // The three-digit pattern counts detail rows only; the column titles line does not
            // match it.
            printed += texts.filter(QRegularExpression("^Scadenza \\d{3} ")).size();
            // Every word on each page ends above the bottom margin, 297 − 10 = 287 mm.
            for (const PdfWord &w : pages[p].words())
                QVERIFY(w.box.bottom() <= 297 - 10 + tolerance);
        }
        QCOMPARE(printed, 120);
        // Right after its column titles, the second page goes on with a deadline numbered below
        // 100.
        QVERIFY(pages[1].rows()[4].startsWith(QStringLiteral("Scadenza 0")));
    }

    void header_data()
    {
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("expected");
        // The name, the dedication in quotes and " - C.M. " with the code make the first line;
        // street, town, province in brackets, phone and mail the second.
        QTest::newRow("everything") << "'Scuola', 'Manzoni', 'LC01', 'Via Po 2', 'Asti', 'AT', '0141', 'a@b.it'"
                                    << "Scuola \"Manzoni\" - C.M. LC01\nVia Po 2 - Asti (AT) - Tel. 0141 - E.Mail: a@b.it";
        // Without a code there is no line break, and nothing separates the name from the street.
        QTest::newRow("no code: one line") << "'Scuola', NULL, '', 'Via Po 2', 'Asti', NULL, NULL, NULL"
                                           << "ScuolaVia Po 2 - Asti";
        // The code alone still ends its line with a newline and leaves the second line empty.
        QTest::newRow("only the code") << "NULL, NULL, 'LC01', NULL, NULL, NULL, NULL, NULL"
                                       << " - C.M. LC01\n";
        // Empty strings count like NULL: the province and mail print without their missing
        // neighbours.
        QTest::newRow("empty parts") << "'Scuola', '', NULL, '', '', 'AT', '', 'a@b.it'"
                                     << "Scuola (AT) - E.Mail: a@b.it";
        // Apostrophes doubled for the SQL literal come back single.
        QTest::newRow("apostrophes") << "'L''istituto', 'Sant''Anna', NULL, 'Via dell''Olmo', NULL, NULL, NULL, NULL"
                                     << "L'istituto \"Sant'Anna\"Via dell'Olmo";
    }
    void header()
    {
        QFETCH(QString, values);
        QFETCH(QString, expected);
        // The values go straight into the INSERT, so each data row must hold eight valid SQL
        // values.
        m_db->exec({"DELETE FROM ente", "INSERT INTO ente (denom, dedica, cm, indir, comune, pr, tel, mail) VALUES ("
                                            + values + ")"});
        QCOMPARE(institutionHeader(*m_dm), expected);
    }

    void noInstitutionRow()
    {
        // This DELETE runs after resetTables' own insert, leaving no institution row.
        resetTables({"DELETE FROM ente", "INSERT INTO festivita (giorno, mese, festa) VALUES (25, 12, 'Natale')"});
        QCOMPARE(institutionHeader(*m_dm), QString());
        openSources();
        PdfPreview preview;
        PrintedLists lists(*m_dm);
        lists.print(List::Holidays);
        // With no institution row the page begins with the title: no empty heading lines are
        // printed.
        QCOMPARE(preview.pdfs[0][0].rows().first(), QStringLiteral("ELENCO FESTIVITA'"));
    }

    void emptySource_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("warning");
        QTest::newRow("deadlines") << int(List::Deadlines) << "Non ci sono scadenze in archivio!";
        QTest::newRow("holidays") << int(List::Holidays) << QStringLiteral("Non ci sono festività in archivio!");
        QTest::newRow("annual") << int(List::Annuals) << "Non ci sono scadenze annuali in archivio!";
    }
    void emptySource()
    {
        QFETCH(int, list);
        QFETCH(QString, warning);
        resetTables({});
        openSources();
        PdfPreview preview;
        ScriptedDialogs dialogs;
        PrintedLists lists(*m_dm);
        // Two dialogs are expected, one for each call below, and each is answered OK.
        dialogs.ok().ok();
        lists.print(List(list));
        lists.printReloaded(List(list));
        // print and printReloaded both warn with the same text, prefixed by its kind, and neither
        // opens a preview.
        QCOMPARE(dialogs.texts(), QStringList({"warning: " + warning, "warning: " + warning}));
        QVERIFY(preview.titles.isEmpty());
        VERIFY_DIALOGS_DONE(dialogs);
    }

    // The button prints the list as the search left it; the menu entry reads
    // every deadline of this workstation and of everyone again, in order.
    void buttonPrintsTheSearchMenuEverything()
    {
        // Three deadlines: one for everyone, one for this workstation and one for another.
        resetTables({"INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('2026-05-02', '09.00', 'Collegio', 'tutti')",
                     "INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('2026-05-01', '09.00', 'Gita', '10.0.0.1')",
                     "INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('2026-05-01', '08.00', 'Altro', '10.0.0.9')"});
        // Stands for a search: the table is opened with an extra condition inserted before ORDER
        // BY, keeping only Gita.
        m_dm->open(m_dm->t_sca, sql::generalList(*m_dm).replace("ORDER BY", "AND scadenza='Gita' ORDER BY"));
        PdfPreview preview;
        PrintedLists lists(*m_dm);
        QList<int> reloads;
        // Records each reloaded signal by list number.
        connect(&lists, &PrintedLists::reloaded, this, [&](List l) { reloads << int(l); });
        lists.print(List::Deadlines);
        lists.printReloaded(List::Deadlines);
        QCOMPARE(preview.pdfs.size(), 2);
        // The button prints only the searched row; both results are filtered to the 09.00 rows.
        QCOMPARE(preview.pdfs[0][0].rows().filter("09.00"), QStringList{"Gita 01/05/2026 09.00 NO"});
        QCOMPARE(preview.pdfs[1][0].rows().filter("09.00"),
                 QStringList({"Gita 01/05/2026 09.00 NO", "Collegio 02/05/2026 09.00 NO"}));
        // The reload replaced the searched rows: the table now holds the shared deadline and this
        // workstation's, not the other workstation's.
        QCOMPARE(m_dm->t_sca.rowCount(), 2);
        // Only printReloaded emitted reloaded, and once.
        QCOMPARE(reloads, QList<int>{int(List::Deadlines)});
    }

    // A menu entry used while its list's preview is open only reloads; the
    // other lists still open their own; once closed, the entry prints again.
    void menuWhilePreviewOpen()
    {
        resetTables({"INSERT INTO festivita (giorno, mese, festa) VALUES (25, 12, 'Natale')",
                     "INSERT INTO annuali (giorno, mese, ora, scadenza) VALUES (20, 3, '09.00', 'Inventario')"});
        openSources();
        PdfPreview preview;
        ScriptedDialogs dialogs;
        PrintedLists lists(*m_dm);
        // Runs inside show() of the first preview, while the holidays preview counts as open;
        // PdfPreview moves it out before calling it, so the annual preview opened inside does not
        // run it again.
        preview.during = [&] {
            QVERIFY(lists.previewOpen(List::Holidays));
            m_db->exec({"INSERT INTO festivita (giorno, mese, festa) VALUES (1, 1, 'Capodanno')"});
            // With the preview open this only reloads the table, now two rows, and shows nothing
            // new.
            lists.printReloaded(List::Holidays);
            QCOMPARE(m_dm->t_fes.rowCount(), 2);
            // The button on an open list raises its preview instead of printing.
            lists.print(List::Holidays);
            // Another list is not blocked: the annual preview opens from inside.
            lists.printReloaded(List::Annuals);
        };
        // The button brings the open preview forward; the entry only reloads.
        lists.printReloaded(List::Holidays);
        QCOMPARE(preview.titles, QStringList({QStringLiteral("Elenco festività"), "Elenco scadenze annuali"}));
        QCOMPARE(preview.raised, QStringList{QStringLiteral("Elenco festività")});
        // Once show() has returned, the holidays preview no longer counts as open.
        QVERIFY(!lists.previewOpen(List::Holidays));
        // Both calls print now, four titles in all; the last one read Capodanno from the reload.
        lists.printReloaded(List::Holidays);
        lists.printReloaded(List::Holidays);
        QCOMPARE(preview.titles.size(), 4);
        QVERIFY(preview.pdfs[3][0].rows().join('|').contains("Capodanno 1 GENNAIO"));
        VERIFY_DIALOGS_DONE(dialogs);
    }

    void deadConnection()
    {
        // A default-constructed connection that was never opened.
        Tdm dm;
        PdfPreview preview;
        ScriptedDialogs dialogs;
        PrintedLists lists(dm);
        dialogs.ok();
        lists.printReloaded(List::Annuals);
        // The warning joins the general not-connected text and the specific reason on two lines.
        QCOMPARE(dialogs.texts(),
                 QStringList{"warning: " + notConnectedWarning() + QStringLiteral("\nDatabase non connesso")});
        QVERIFY(preview.titles.isEmpty());
        VERIFY_DIALOGS_DONE(dialogs);
    }

    // Rows already read, the connection gone: the header cannot be read, so
    // nothing is printed rather than a list without its heading.
    void deadConnectionAtTheHeader()
    {
        // A connection of its own, so disconnecting it leaves m_dm usable for the slots after.
        auto dm = m_db->connect(QStringLiteral("10.0.0.1"));
        resetTables({"INSERT INTO festivita (giorno, mese, festa) VALUES (25, 12, 'Natale')"});
        dm->open(dm->t_fes, sql::holidays());
        // The holidays are already in the table when the connection goes.
        dm->disconnect();
        PdfPreview preview;
        ScriptedDialogs dialogs;
        PrintedLists lists(*dm);
        dialogs.ok();
        lists.print(List::Holidays);
        // Exactly one warning: the not-connected text followed by a further line.
        QCOMPARE(dialogs.shown().size(), 1);
        QVERIFY(dialogs.texts()[0].startsWith("warning: " + notConnectedWarning() + "\n"));
        QVERIFY(preview.titles.isEmpty());
        VERIFY_DIALOGS_DONE(dialogs);
    }

    void longWordsStayInTheirColumn_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("cellLeft");
        QTest::addColumn<qreal>("cellWidth");
        // A 100-character web address between ordinary words; only it is longer than the column.
        const QString address = QStringLiteral("Vedere ") + longWord(QStringLiteral("https://www.istituto"), QStringLiteral(".edu.it"))
                                + QStringLiteral(" entro oggi");
        // The doubled backslashes in the literal give two backslashes in the text.
        const QString path = QStringLiteral("Modulo in ") + longWord(QStringLiteral("\\\\server\\Segreteria\\Modulistica_"), QStringLiteral("_v3.pdf"));
        QTest::newRow("deadlines, a web address") << int(List::Deadlines) << address << 1.0 << 126.5;
        QTest::newRow("deadlines, a file path") << int(List::Deadlines) << path << 1.0 << 126.5;
        QTest::newRow("annual deadlines, a web address") << int(List::Annuals) << address << 1.0 << 141.5;
        QTest::newRow("annual deadlines, a file path") << int(List::Annuals) << path << 1.0 << 141.5;
        // 70 characters of ordinary words, none 100 long, as the test checks.
        QTest::newRow("holidays, a name of 70 characters")
            << int(List::Holidays) << QStringLiteral("COMMEMORAZIONE DEI MORTI E GIORNATA DELLA MEMORIA DEI CADUTI DEL MONTE")
            << 1.0 << 141.5;
    }
    // Every character of a row is printed inside its column: a word longer
    // than the column breaks at its edge, and the row grows to hold it.
    void longWordsStayInTheirColumn()
    {
        QFETCH(int, list);
        QFETCH(QString, text);
        QFETCH(qreal, cellLeft);
        QFETCH(qreal, cellWidth);
        // Guards the data: the address and path rows hold exactly one 100-character word, the
        // holiday row none.
        QCOMPARE(text.split(QLatin1Char(' ')).filter(QRegularExpression(QStringLiteral("^.{100}$"))).size(),
                 List(list) == List::Holidays ? 0 : 1);
        if (List(list) == List::Holidays)
            QCOMPARE(text.size(), 70);
        // Apostrophes are doubled so the text fits inside an SQL literal.
        const QString quoted = QString(text).replace(QLatin1Char('\''), QStringLiteral("''"));
        // Two rows per list: the long text and a later row named Dopo that prints under it and
        // marks where the long row ends.
        resetTables({List(list) == List::Deadlines
                         ? QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('2026-03-01', '08.00', '%1', 'tutti')").arg(quoted)
                     : List(list) == List::Annuals
                         ? QStringLiteral("INSERT INTO annuali (giorno, mese, ora, scadenza) VALUES (1, 3, '08.00', '%1')").arg(quoted)
                         : QStringLiteral("INSERT INTO festivita (giorno, mese, festa) VALUES (1, 3, '%1')").arg(quoted),
                     List(list) == List::Deadlines
                         ? QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('2026-03-02', '08.00', 'Dopo', 'tutti')")
                     : List(list) == List::Annuals
                         ? QStringLiteral("INSERT INTO annuali (giorno, mese, ora, scadenza) VALUES (2, 3, '08.00', 'Dopo')")
                         : QStringLiteral("INSERT INTO festivita (giorno, mese, festa) VALUES (2, 3, 'Dopo')")});
        openSources();
        PdfPreview preview;
        PrintedLists lists(*m_dm);
        lists.print(List(list));
        QCOMPARE(preview.pdfs.size(), 1);
        const PdfPage &page = preview.pdfs[0][0];
        // The column's right edge on the page: for deadlines 10 + 1 + 126.5 = 137.5 mm.
        const qreal edge = left + cellLeft + cellWidth;
        const PdfWord *after = page.word(QStringLiteral("Dopo"));
        QVERIFY(after);
        // The words that begin in the column, above the next row, top to bottom.
        QList<PdfWord> cell;
        // Words that start inside the column, below the 24 mm header and above the Dopo row.
        for (const PdfWord &w : page.words())
            if (w.box.left() >= left + cellLeft - tolerance && w.box.left() < edge && w.box.top() > report::margin + 24
                && w.box.bottom() < after->box.top())
                cell << w;
        // Words within 0.5 mm of the same top form one line, read left to right; otherwise top to
        // bottom.
        std::sort(cell.begin(), cell.end(), [](const PdfWord &a, const PdfWord &b) {
            return qAbs(a.box.top() - b.box.top()) > 0.5 ? a.box.top() < b.box.top() : a.box.left() < b.box.left();
        });
        QString joined;
        for (const PdfWord &w : cell) {
            joined += w.text;
            // Only 0.1 mm of slack at the edge.
            QVERIFY2(w.box.right() <= edge + 0.1, qPrintable(QStringLiteral("\"%1\" ends at %2 mm, the column at %3 mm")
                                                                 .arg(w.text).arg(w.box.right()).arg(edge)));
        }
        // With spaces removed, the pieces rejoin into the whole text: no character is lost,
        // doubled or printed outside the column.
        QCOMPARE(joined, QString(text).remove(QLatin1Char(' ')));
        // More than one piece and the last below the first: the row grew to hold the text.
        QVERIFY(cell.size() > 1 && cell.last().box.top() > cell.first().box.bottom());
    }

    void previewsClosedInAnyOrder_data()
    {
        QTest::addColumn<bool>("firstClosedFirst");
        QTest::newRow("the first closed first") << true;
        QTest::newRow("the last closed first") << false;
    }
    // Two previews on screen, closed in either order: each list's state
    // ends when its own window closes, so its button opens it again; a
    // minimised preview comes back when its button is pressed again.
    void previewsClosedInAnyOrder()
    {
        // Decides which of the two previews is closed first and which stays open.
        QFETCH(bool, firstClosedFirst);
        resetTables({"INSERT INTO festivita (giorno, mese, festa) VALUES (25, 12, 'Natale')",
                     "INSERT INTO annuali (giorno, mese, ora, scadenza) VALUES (20, 3, '09.00', 'Inventario')"});
        openSources();
        ScriptedDialogs dialogs;
        PrintedLists lists(*m_dm);
        const List closed = firstClosedFirst ? List::Holidays : List::Annuals;
        const List kept = firstClosedFirst ? List::Annuals : List::Holidays;
        const QString closedTitle = firstClosedFirst ? QStringLiteral("Elenco festività") : QStringLiteral("Elenco scadenze annuali");
        const QString keptTitle = firstClosedFirst ? QStringLiteral("Elenco scadenze annuali") : QStringLiteral("Elenco festività");
        QStringList seen;
        // Notes how many visible previews carry the title and whether the only one is minimised.
        const auto shown = [&seen](const QString &what, const QString &title) {
            const QList<report::PreviewWindow *> windows = previewsOf(title);
            seen << QStringLiteral("%1: %2 shown%3").arg(what).arg(windows.size())
                        .arg(windows.size() == 1 && windows[0]->isMinimized() ? QStringLiteral(", minimised") : QString());
        };
        // Runs with real preview windows, since no PdfPreview is installed; each step starts 50 ms
        // after the one before.
        Steps steps({[&] { lists.print(List::Holidays); },
                     [&] { lists.print(List::Annuals); },
                     [&] {
                         for (report::PreviewWindow *w : previewsOf(closedTitle))
                             w->close();
                     },
                     [&] {
                         // Expected "0 1": the closed list's state ended with its window, the kept
                         // one is still open.
                         seen << QStringLiteral("open after closing: %1 %2").arg(lists.previewOpen(closed)).arg(lists.previewOpen(kept));
                     },
                     [&] { lists.print(closed); },
                     [&] { shown(QStringLiteral("pressed again"), closedTitle); },
                     [&] {
                         // The kept preview is minimised; the next step presses its button again
                         // and the step after checks it came back.
                         for (report::PreviewWindow *w : previewsOf(keptTitle))
                             w->showMinimized();
                     },
                     [&] { lists.print(kept); },
                     [&] { shown(QStringLiteral("minimised, pressed again"), keptTitle); },
                     [&] {
                         for (const QString &title : {closedTitle, keptTitle})
                             for (report::PreviewWindow *w : previewsOf(title))
                                 w->close();
                     }});
        // Waits up to 20 seconds for every step to have started and both windows to be closed,
        // with neither list counted as open.
        QTRY_VERIFY_WITH_TIMEOUT(steps.allStarted() && previewsOf(closedTitle).isEmpty() && previewsOf(keptTitle).isEmpty()
                                     && !lists.previewOpen(List::Holidays) && !lists.previewOpen(List::Annuals),
                                 20000);
        // The minimised preview is found once and is no longer minimised after its button is
        // pressed again.
        QCOMPARE(seen, (QStringList{"open after closing: 0 1", "pressed again: 1 shown", "minimised, pressed again: 1 shown"}));
        VERIFY_DIALOGS_DONE(dialogs);
    }
};

// A full widget application, since real preview windows are shown and the top-level widgets are
// searched.
QTEST_MAIN(TestPrintedLists)
#include "test_printed_lists.moc"
