// The yearly generation: its warnings, the seen flag, the duplicate test
// over what is stored, the two lists and their boxes.
#include "PageFixture.h"
#include "Servers.h"
#include "TableFixture.h"
#include "TcpProxy.h"
#include "db/Texts.h"
#include "tables/AnnualPage.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

using namespace velmora;
using namespace velmora::test;

namespace {

// The confirmation that a run asks for and the box that ends a completed run.
const QString ask = QStringLiteral("question: Confermi operazione?");
const QString done = QStringLiteral("information: Operazione effettuata!");
// Section titles of the summary box; the sections list entries as day/month, two spaces, a dash,
// two spaces and the text.
const QString registeredTitle = QStringLiteral("SCADENZE NON INSERITE PERCHE' GIA' REGISTRATE:");
const QString failedTitle = QStringLiteral("SCADENZE NON ANDATE A BUON FINE:");
const QString storedTitle = QStringLiteral("SCADENZE INSERITE:");
const QString cutTitle = QStringLiteral("SCADENZE NON INSERITE PER LA CONNESSIONE INTERROTTA:");
// Shown after the entries that a cut connection left unstored.
const QString repeatHint = QStringLiteral("Ripetere l'operazione quando la connessione sarà ristabilita: "
                                          "le scadenze già inserite non verranno inserite una seconda volta.");

// Builds one annual row: annual(1, 9, "08.00", "Inizio anno") gives VALUES(1, 9, '08.00', 'Inizio
// anno'). A null time becomes SQL NULL. The text goes in between quotes as given, so callers
// double any apostrophe.
QString annual(int day, int month, const QString &time, const QString &text)
{
    return QStringLiteral("INSERT INTO annuali(giorno, mese, ora, scadenza) VALUES(%1, %2, %3, '%4')")
        .arg(day)
        .arg(month)
        .arg(time.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + time + QLatin1Char('\''), text);
}

// One page on its own connection; the key defaults to thisPc, and a second Generator with otherPc
// acts as another workstation.
struct Generator {
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<AnnualPage> page;
    explicit Generator(const TempDatabase &db, const QString &key = thisPc, const QString &connection = {})
        : dm(db.connect(key, connection)), page(std::make_unique<AnnualPage>(*dm))
    {
        QVERIFY(page->open());
    }
    // Sets the year and presses BitBtn18 ("Avvia operazione"), which starts the generation.
    void run(const QString &year)
    {
        page->edt_anno_scad->setText(year);
        press(page->BitBtn18);
    }
};

// Acts on the program's real modal windows as they come, one act each, in
// order. Each act must close its window, or the run would wait forever.
class RealWindows : public QObject {
public:
    // A box shown with exec blocks the test, so a timer polls every 20 ms inside that box's event
    // loop. It acts once on each new modal window; m_last, a QPointer, keeps a window still open
    // from being acted on twice and becomes null once that window is deleted.
    explicit RealWindows(QList<std::function<void(QWidget *)>> acts) : m_acts(std::move(acts))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w == m_last || m_acts.isEmpty())
                return;
            m_last = w;
            m_acts.takeFirst()(w);
        });
        m_timer.start(20);
    }
    // Acts still unused; 0 means that every expected window appeared.
    qsizetype left() const { return m_acts.size(); }

private:
    QList<std::function<void(QWidget *)>> m_acts;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

// Clicks the standard button when the window is a QMessageBox that has it; any other window is
// closed instead, so the run never waits on it.
void clickButton(QWidget *box, QMessageBox::StandardButton which)
{
    if (auto *b = qobject_cast<QMessageBox *>(box); b && b->button(which))
        QTest::mouseClick(b->button(which), Qt::LeftButton);
    else
        box->close();
}

} // namespace

class TestGeneration : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;

private Q_SLOTS:
    void init()
    {
        // A fresh database before each test function.
        m_db = std::make_unique<TempDatabase>();
    }

    void refused_data()
    {
        QTest::addColumn<bool>("rows");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("warning");
        // With no annual rows, the run is refused even though the year is well formed.
        QTest::newRow("no annual deadline") << false << QStringLiteral("2026") << QStringLiteral("Nessuna scadenza annuale registrata!");
        QTest::newRow("no year") << true << QString() << QStringLiteral("Anno di registrazione assente o improprio!");
        QTest::newRow("three digits") << true << QStringLiteral("202") << QStringLiteral("Anno di registrazione assente o improprio!");
        QTest::newRow("past year") << true << QStringLiteral("2025")
                                   << QStringLiteral("L'anno di registrazione non può essere inferiore a quello in corso!");
    }

    void refused()
    {
        QFETCH(bool, rows);
        QFETCH(QString, year);
        QFETCH(QString, warning);
        if (rows)
            m_db->exec({annual(1, 9, QStringLiteral("08.00"), QStringLiteral("Inizio anno"))});
        SettableClock clock(standingNow());
        ScriptedDialogs d;
        Generator g(*m_db);
        d.ok();
        g.run(year);
        QCOMPARE(d.texts(), QStringList{QStringLiteral("warning: ") + warning});
        // A refused run stores nothing in the general list.
        QVERIFY(deadlineRows(*m_db).isEmpty());
        VERIFY_DIALOGS_DONE(d);
    }

    // On 1 July the deadlines up to that day are stored as seen; a second
    // run stores nothing and lists everything as already registered.
    void firstOfJulyTwice()
    {
        // '' is an escaped apostrophe, stored as "Fine dell'anno".
        m_db->exec({annual(30, 6, QStringLiteral("09.00"), QStringLiteral("Fine dell''anno")),
                    annual(1, 7, QStringLiteral("23.00"), QStringLiteral("Oggi sera")),
                    annual(2, 7, QStringLiteral("08.00"), QStringLiteral("Domani"))});
        // On 1 July at 10:00, 30 June and 1 July at 23.00 both get the last column "S", so the
        // flag goes by day, not by time; 2 July gets none.
        SettableClock clock(QDateTime(QDate(2026, 7, 1), QTime(10, 0)));
        ScriptedDialogs d;
        Generator g(*m_db);
        QSignalSpy stored(g.page.get(), &AnnualPage::deadlinesStored);
        // A No to the confirmation stores nothing.
        d.no();
        g.run(QStringLiteral("2026"));
        QVERIFY(deadlineRows(*m_db).isEmpty());
        // Yes confirms the run; OK closes the box that ends it.
        d.yes().ok();
        g.run(QStringLiteral("2026"));
        QCOMPARE(d.texts(), (QStringList{ask, ask, done}));
        const QStringList first{QStringLiteral("Fine dell'anno|30/06/2026|09.00|tutti|<null>|S"),
                                QStringLiteral("Oggi sera|01/07/2026|23.00|tutti|<null>|S"),
                                QStringLiteral("Domani|02/07/2026|08.00|tutti|<null>|")};
        QCOMPARE(deadlineRows(*m_db), first);
        // The signal fired once, for the one run that was confirmed and stored rows.
        QCOMPARE(stored.size(), 1);
        // t_sca was read again and holds the three stored rows.
        QCOMPARE(g.dm->t_sca.rowCount(), 3);

        // The answers are: confirm the run, close the already-registered list, close the end box.
        d.yes().ok().ok();
        g.run(QStringLiteral("2026"));
        QCOMPARE(d.texts().mid(3), (QStringList{ask,
                                                QStringLiteral("information: ") + registeredTitle
                                                    + QStringLiteral("\n30/6  -  Fine dell'anno\n1/7  -  Oggi sera\n2/7  -  Domani\n"),
                                                done}));
        QCOMPARE(deadlineRows(*m_db), first);
        // memo_mem2 holds the same list without the final newline; memo_mem stays empty in this
        // run.
        QCOMPARE(g.page->memo_mem2->toPlainText(), QStringLiteral("30/6  -  Fine dell'anno\n1/7  -  Oggi sera\n2/7  -  Domani"));
        QVERIFY(g.page->memo_mem->toPlainText().isEmpty());
        VERIFY_DIALOGS_DONE(d);
    }

    // A search that narrowed the general list does not hide what is stored,
    // and the list comes back whole for the deadline page.
    void searchInProgress()
    {
        // The test expects Marzo, 1/3 at 10.00, to be found already registered by 'Già presa', so
        // the literal '03/01/2027' names that same moment.
        m_db->exec({annual(1, 3, QStringLiteral("10.00"), QStringLiteral("Marzo")),
                    QStringLiteral("INSERT INTO scadenze(scadenza, data, ora, pc) VALUES('Già presa', '03/01/2027', '10.00', 'tutti')"),
                    QStringLiteral("INSERT INTO scadenze(scadenza, data, ora, pc) VALUES('Altro', '05/01/2027', '10.00', 'tutti')")});
        SettableClock clock(standingNow());
        ScriptedDialogs d;
        Workstation ws(*m_db, thisPc);
        ws.show();
        // A search narrows the general list to "Altro" before the run.
        ws.page->search->edt_cscad->setText(QStringLiteral("Altro"));
        Workstation::click(ws.page->search->bbt_cerca_scad);
        QCOMPARE(texts(ws.dm->t_sca), QStringList{QStringLiteral("Altro")});

        AnnualPage page(*ws.dm);
        QVERIFY(page.open());
        // Wired the way the main window wires the page.
        connect(&page, &AnnualPage::deadlinesStored, ws.page.get(), &DeadlinePage::refreshLists);
        page.edt_anno_scad->setText(QStringLiteral("2027"));
        // The answers are: confirm the run, close the registered list, close the end box.
        d.yes().ok().ok();
        press(page.BitBtn18);
        QCOMPARE(d.texts().at(1), QStringLiteral("information: ") + registeredTitle + QStringLiteral("\n1/3  -  Marzo\n"));
        // Nothing was stored, yet the duplicate test still found 'Già presa', which the search had
        // hidden.
        QCOMPARE(deadlineRows(*m_db).size(), 2);
        // The list's query is back to the general one and its grid shows both rows.
        QCOMPARE(ws.dm->t_sca.sql(), sql::generalList(*ws.dm));
        QCOMPARE(ws.page->dbg_scad->model()->rowCount(), 2);
        VERIFY_DIALOGS_DONE(d);
    }

    // 29 February into a common year and a row without a time are listed
    // as failed; the run goes on with the rows after them.
    void failedRowsGoOn()
    {
        m_db->exec({annual(29, 2, QStringLiteral("10.00"), QStringLiteral("Bisestile")),
                    annual(3, 3, QString(), QStringLiteral("Senza ora")),
                    annual(4, 4, QStringLiteral("10.00"), QStringLiteral("Presa")),
                    annual(5, 5, QStringLiteral("10.00"), QStringLiteral("Buona")),
                    QStringLiteral("INSERT INTO scadenze(scadenza, data, ora, pc) VALUES('Mia', '04/04/2027', '10.00', '10.0.0.1')")});
        SettableClock clock(standingNow());
        ScriptedDialogs d;
        Generator g(*m_db);
        // Only two boxes come: the confirmation and one summary holding both sections, with no end
        // box after it.
        d.yes().ok();
        g.run(QStringLiteral("2027"));
        QCOMPARE(d.texts(), (QStringList{ask, QStringLiteral("information: ") + registeredTitle + QStringLiteral("\n4/4  -  Presa\n\n\n")
                                                  + failedTitle + QStringLiteral("29/2  -  Bisestile\n3/3  -  Senza ora\n")}));
        // Of the four annual rows, only Buona is stored; Mia keeps its own values.
        QCOMPARE(deadlineRows(*m_db), (QStringList{QStringLiteral("Mia|04/04/2027|10.00|10.0.0.1|<null>|<null>"),
                                                   QStringLiteral("Buona|05/05/2027|10.00|tutti|<null>|")}));
        // Read again in this ending too: the page shows what was stored.
        QCOMPARE(g.dm->t_sca.rowCount(), 2);

        // Only failures: their box, then the end.
        m_db->exec({QStringLiteral("DELETE FROM annuali WHERE giorno<>29")});
        QVERIFY(g.page->open());
        d.yes().ok().ok();
        g.run(QStringLiteral("2027"));
        // The first run's two boxes are skipped; failures alone are followed by the end box.
        QCOMPARE(d.texts().mid(2), (QStringList{ask, QStringLiteral("information: ") + failedTitle + QStringLiteral("\n29/2  -  Bisestile\n"), done}));
        VERIFY_DIALOGS_DONE(d);
    }

    // Two annual rows on one day and time (a database made before the
    // annual table's key): the second finds the moment the run stored.
    void ownRowsCount()
    {
        // Dropping the key allows two annual rows on 10/10 at 09.00.
        m_db->exec({QStringLiteral("ALTER TABLE annuali DROP CONSTRAINT uq_annuali"),
                    annual(10, 10, QStringLiteral("09.00"), QStringLiteral("Prima")),
                    annual(10, 10, QStringLiteral("09.00"), QStringLiteral("Doppia"))});
        SettableClock clock(standingNow());
        ScriptedDialogs d;
        Generator g(*m_db);
        // Rows of one day come in the server's order: the first is stored.
        const QStringList order = texts(g.dm->t_ann);
        QCOMPARE(order.size(), 2);
        d.yes().ok().ok();
        g.run(QStringLiteral("2027"));
        // The second row is listed as registered against the moment that this run has just stored
        // for the first one.
        QCOMPARE(d.texts(), (QStringList{ask, QStringLiteral("information: ") + registeredTitle + QStringLiteral("\n10/10  -  ")
                                                  + order[1] + QLatin1Char('\n'),
                                         done}));
        QCOMPARE(deadlineRows(*m_db), QStringList{order[0] + QStringLiteral("|10/10/2027|09.00|tutti|<null>|")});
        VERIFY_DIALOGS_DONE(d);
    }

    // Another workstation generates the same year while this one runs,
    // after this one read the general list: the key of an upgraded database
    // refuses this run's rows, which are listed as failed, never stored twice.
    void otherWorkstationMeanwhile()
    {
        // Without the key on scadenze, nothing in the database keeps the same moment from being
        // stored twice until upgradeAfterConnect runs.
        m_db->exec({QStringLiteral("ALTER TABLE scadenze DROP CONSTRAINT uq_scadenze"),
                    annual(1, 3, QStringLiteral("10.00"), QStringLiteral("Marzo")),
                    annual(1, 4, QStringLiteral("10.00"), QStringLiteral("Aprile"))});
        MeanwhileClock clock(standingNow());
        ScriptedDialogs d;
        Generator here(*m_db);
        // upgradeAfterConnect runs after this page has connected, before the other workstation
        // connects.
        upgradeAfterConnect(*here.dm);
        Generator there(*m_db, otherPc);
        // Once this run was confirmed and its duplicate test read what is stored.
        clock.when = [&d] { return d.texts() == QStringList{ask}; };
        clock.meanwhile = [&there] { there.run(QStringLiteral("2027")); };
        // In order: this run's confirmation, the other run's confirmation and end box, then this
        // run's failure box and end box.
        d.yes().yes().ok().ok().ok();
        here.run(QStringLiteral("2027"));
        QCOMPARE(d.texts(), (QStringList{ask, ask, done,
                                         QStringLiteral("information: ") + failedTitle
                                             + QStringLiteral("\n1/3  -  Marzo\n1/4  -  Aprile\n"),
                                         done}));
        // Each moment is stored once, by the other workstation.
        QCOMPARE(deadlineRows(*m_db), (QStringList{QStringLiteral("Marzo|01/03/2027|10.00|tutti|<null>|"),
                                                   QStringLiteral("Aprile|01/04/2027|10.00|tutti|<null>|")}));
        // This workstation's list shows the other's rows at once.
        QCOMPARE(texts(here.dm->t_sca), (QStringList{QStringLiteral("Marzo"), QStringLiteral("Aprile")}));
        VERIFY_DIALOGS_DONE(d);
    }

    // In a leap year 29 February is generated like any day.
    void leapYear()
    {
        m_db->exec({annual(29, 2, QStringLiteral("10.00"), QStringLiteral("Bisestile"))});
        SettableClock clock(standingNow());
        ScriptedDialogs d;
        Generator g(*m_db);
        d.yes().ok();
        g.run(QStringLiteral("2028"));
        QCOMPARE(d.texts(), (QStringList{ask, done}));
        QCOMPARE(deadlineRows(*m_db), QStringList{QStringLiteral("Bisestile|29/02/2028|10.00|tutti|<null>|")});
        VERIFY_DIALOGS_DONE(d);
    }

    void longSummary_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::newRow("mouse") << QStringLiteral("mouse");
        QTest::newRow("Esc") << QStringLiteral("Esc");
        QTest::newRow("Enter") << QStringLiteral("Enter");
    }
    // Eighty rows listed in the summary, on the real boxes: a window that
    // fits a 1366 by 768 screen, the entries in a list that scrolls, closed
    // by the mouse or the keyboard.
    void longSummary()
    {
        QFETCH(QString, closing);
        QStringList rows;
        QString expected = failedTitle + QLatin1Char('\n');
        // Day i % 28 + 1 and month i / 28 + 1: i = 0 gives 1/1, i = 28 gives 1/2, i = 79 gives
        // 24/3. With no time, all 80 rows fail.
        for (int i = 0; i < 80; ++i) {
            const int day = i % 28 + 1;
            const int month = i / 28 + 1;
            const QString text = QStringLiteral("Scadenza annuale numero %1 senza un'ora").arg(i + 1);
            // The apostrophe is doubled for SQL only; the expected list keeps it single.
            rows << annual(day, month, QString(), QString(text).replace(QLatin1Char('\''), QStringLiteral("''")));
            expected += QStringLiteral("%1/%2  -  %3\n").arg(day).arg(month).arg(text);
        }
        m_db->exec(rows);
        SettableClock clock(standingNow());
        Generator g(*m_db);

        QRect frame;
        QString shown;
        int scrollRange = 0;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Three acts for the three windows of a run: Yes on the confirmation, inspect and close
        // the summary, OK on the end box.
        RealWindows windows({[](QWidget *box) { clickButton(box, QMessageBox::Yes); },
                             [&](QWidget *summary) {
                                 // Read while the summary is open, since the checks run after the
                                 // window has gone.
                                 frame = summary->frameGeometry();
                                 if (auto *list = summary->findChild<QPlainTextEdit *>()) {
                                     shown = list->toPlainText();
                                     scrollRange = list->verticalScrollBar()->maximum();
                                 }
                                 if (closing == QLatin1String("Esc"))
                                     QTest::keyClick(summary, Qt::Key_Escape);
                                 else if (closing == QLatin1String("Enter"))
                                     QTest::keyClick(summary, Qt::Key_Return);
                                 else
                                     clickButton(summary, QMessageBox::Ok);
                                 if (summary->isVisible())
                                     summary->close();   // not closed as asked: the checks below tell
                             },
                             [](QWidget *box) { clickButton(box, QMessageBox::Ok); }});
        g.run(QStringLiteral("2027"));
        // All three windows appeared, so the run reached its end box.
        QCOMPARE(windows.left(), 0);
        QCOMPARE(shown, expected);
        QVERIFY2(frame.height() <= 768 && frame.width() <= 1366,
                 qPrintable(QStringLiteral("%1 x %2").arg(frame.width()).arg(frame.height())));
        // The frame must lie inside the screen's available area, not merely be small enough.
        QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("screen %1 x %2").arg(screen.width()).arg(screen.height())));
        // A maximum above 0 shows that the list is longer than its view and scrolls.
        QVERIFY(scrollRange > 0);
    }

    // The connection cut by the network after three rows were stored: the
    // summary tells what was stored and what was not, then the warning.
    void connectionCut()
    {
        VELMORA_SERVER_OR_SKIP(host);
        // Six rows on 1 to 6 March at 10.00.
        const QStringList names{"Uno", "Due", "Tre", "Quattro", "Cinque", "Sei"};
        QStringList rows;
        for (int i = 0; i < names.size(); ++i)
            rows << annual(i + 1, 3, QStringLiteral("10.00"), names[i]);
        m_db->exec(rows);
        m_db->shareWithServer();
        // The checks read the server directly, bypassing the proxy that will be cut.
        const QString direct = host + QLatin1Char(':') + m_db->file();
        TcpProxy proxy(3050);
        MeanwhileClock clock(standingNow());
        ScriptedDialogs d;
        // The page connects through the proxy, so only its own connection is cut.
        Generator g(*m_db, thisPc, QStringLiteral("%1/%2:%3").arg(QLatin1String(listenHost)).arg(proxy.port()).arg(m_db->file()));
        // Read before each row: the cut comes once three rows are committed.
        clock.when = [&] {
            // The stored rows are counted over the direct connection, so the cut comes exactly
            // after the third commit.
            return tableRows(*m_db, QStringLiteral("select count(*) from scadenze"), direct) == QStringList{"3"};
        };
        clock.meanwhile = [&proxy] { proxy.cut(); };
        // The answers are: confirm the run, close the summary, close the warning.
        d.yes().ok().ok();
        g.run(QStringLiteral("2027"));
        QCOMPARE(d.shown().size(), 3);
        // The summary lists the three stored rows, then the three that were cut off, then the hint
        // to repeat the run.
        QCOMPARE(d.texts()[1], QStringLiteral("information: ") + storedTitle
                                   + QStringLiteral("\n1/3  -  Uno\n2/3  -  Due\n3/3  -  Tre\n\n") + cutTitle
                                   + QStringLiteral("\n4/3  -  Quattro\n5/3  -  Cinque\n6/3  -  Sei\n\n") + repeatHint);
        QCOMPARE(d.shown()[2].kind, QStringLiteral("warning"));
        QVERIFY2(d.shown()[2].text.startsWith(notConnectedWarning() + QLatin1Char('\n')), qPrintable(d.shown()[2].text));
        // Only the rows stored before the cut remain.
        QCOMPARE(tableRows(*m_db, QStringLiteral("select scadenza from scadenze order by id"), direct),
                 (QStringList{"Uno", "Due", "Tre"}));
        VERIFY_DIALOGS_DONE(d);
    }
};

// QTEST_MAIN provides main, which runs every private slot of TestGeneration in order.
QTEST_MAIN(TestGeneration)
#include "test_generation.moc"
