// The main window's frame, pages, status bar, menu, closing rule and system options.
#include "Script.h"
#include "MainWindow.h"
#include "app/Fmenu.h"
#include "db/Fdm.h"
#include "db/Texts.h"
#include "db/Upgrade.h"
#include "messages/Fsms.h"
#include "platform/Autostart.h"
#include "support/ScriptedDialogs.h"
#include "support/SettableClock.h"
#include "support/TempDatabase.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <optional>

using namespace velmora;
using velmora::test::ScriptedDialogs;

namespace {

// The connection text every Workstation starts from. Cases that never call connectTo run without a
// connection; tablePagesNotConnected and showingWithoutConnection rely on that.
const QString unreachable = QStringLiteral("127.0.0.2/1:/nowhere.fdb\n");

// A workstation whose connection file is there, so that creating the window
// asks nothing.
struct Workstation : test::MainWindow {
    Workstation() : MainWindow(unreachable.toUtf8()) {}
};

// One line per entry: indent, name, caption, on/off/hidden, ">" for a submenu; "-" for a separator.
void describe(const QMenu &menu, const QString &indent, QStringList &lines)
{
    // Walks the actions in menu order and recurses into each submenu with two more spaces of
    // indent. The result is one flat list that can be compared with a literal; for example, a
    // visible, enabled entry with a submenu reads "name|caption|on >".
    for (const QAction *a : menu.actions()) {
        if (a->isSeparator()) {
            lines << indent + QLatin1Char('-');
            continue;
        }
        // Visibility is tested before enablement, so a hidden entry reads "hidden" whether it is
        // enabled or not.
        lines << indent + a->objectName() + QLatin1Char('|') + a->text() + QLatin1Char('|')
                     + (!a->isVisible() ? QStringLiteral("hidden")
                        : a->isEnabled() ? QStringLiteral("on")
                                         : QStringLiteral("off"))
                     + (a->menu() ? QStringLiteral(" >") : QString());
        if (a->menu())
            describe(*a->menu(), indent + QStringLiteral("  "), lines);
    }
}

// Stands in for the desktop's document opener.
class Opener : public QObject {
    Q_OBJECT
public:
    // URLs in the order they were asked to be opened.
    QList<QUrl> opened;
public Q_SLOTS:
    // setUrlHandler below refers to this slot by the name "open", so it has to stay a slot with
    // that name.
    void open(const QUrl &url) { opened << url; }
};

} // namespace

// Each case builds a fresh Workstation with its own dialogs and temporary root. Cases that need
// data also make a TempDatabase and connect to it explicitly.
class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frame();
    void pages();
    void statusBar();
    void menuEntries();
    void menuButton();
    void today_data();
    void today();
    void closeHides();
    void exitButtons_data();
    void exitButtons();
    void tablePagesNotConnected_data();
    void tablePagesNotConnected();
    void closeApplication_data();
    void closeApplication();
    void autostart_data();
    void autostart();
    void autostartUnwritable_data();
    void autostartUnwritable();
    void address();
    void help_data();
    void help();
    void iconBeforeConnecting();
    void sessionEnd();
    void settingsFromTray();
    void calendarFromTray();
    void logFromTray_data();
    void logFromTray();
    void showingWithoutConnection_data();
    void showingWithoutConnection();
    void fitsALaptopScreen();
};

void TestMainWindow::frame()
{
    Workstation w;
    QCOMPARE(w.frm->objectName(), QStringLiteral("frm_menu"));
    QCOMPARE(w.frm->windowTitle(), QStringLiteral("VELMORA (Versione 2.3)"));
    // A minimum size equal to the maximum size means the window cannot be resized.
    QCOMPARE(w.frm->minimumSize(), w.frm->maximumSize());
    const Qt::WindowFlags flags = w.frm->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    // Only the close box is offered; the minimise and maximise buttons are absent.
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!w.frm->isVisible());
    // Connection attempts run every 1.5 s, the deadline scan every 60 s and the message check
    // every 10 s.
    QCOMPARE(w.frm->timer_connetti.interval(), 1500);
    QCOMPARE(w.frm->Timer_scad.interval(), 60000);
    QCOMPARE(w.frm->timer_sms.interval(), 10000);
    // Each timer must also be findable as a named child of the window.
    for (const char *name : {"timer_connetti", "Timer_scad", "timer_sms"})
        QVERIFY2(w.frm->findChild<QObject *>(QLatin1String(name)), name);
    VERIFY_DIALOGS_DONE(w.dialogs);
}

void TestMainWindow::pages()
{
    Workstation w;
    QStringList pages;
    // Lists every page of the tab widget with its tab text, including pages whose tabs are hidden,
    // in tab order.
    for (int i = 0; i < w.frm->pgc_menu->count(); ++i)
        pages << w.frm->pgc_menu->widget(i)->objectName() + QLatin1Char('|') + w.frm->pgc_menu->tabText(i);
    QCOMPARE(pages, (QStringList{QStringLiteral("p_scadenze|Gestione scadenze"), QStringLiteral("p_feste|Festività"),
                                 QStringLiteral("p_ente|Ente gestore"), QStringLiteral("p_pc|Utenti (Client)"),
                                 QStringLiteral("p_sca_ann|Scadenze annuali"), QStringLiteral("p_parametri|Parametri"),
                                 QStringLiteral("p_stampe|p_stampe"), QStringLiteral("p_invii|Registro invii email"),
                                 QStringLiteral("p_avvisi|Registro avvisi")}));
    // At first only the deadline page has a visible tab.
    QCOMPARE(w.visibleTabs(), QStringList{QStringLiteral("p_scadenze")});

    // showPage leaves only that page's tab visible, makes it current and shows the window.
    w.frm->showPage(w.frm->p_feste);
    QCOMPARE(w.visibleTabs(), QStringList{QStringLiteral("p_feste")});
    QCOMPARE(w.frm->pgc_menu->currentWidget(), w.frm->p_feste);
    QVERIFY(w.frm->isVisible());

    QCOMPARE(w.frm->Image1->size(), QSize(148, 145));
    QVERIFY(!w.frm->Image1->pixmap().isNull());
    QCOMPARE(w.frm->sbt_menu->text(), QStringLiteral("Funzioni aggiuntive"));
    const auto *hint = w.frm->p_scadenze->findChild<QLabel *>(QStringLiteral("lbl_funzioni"));
    QVERIFY(hint);
    hint->ensurePolished();
    QCOMPARE(hint->text(), QStringLiteral("...attivabili anche cliccando con il tasto destro del mouse sull'icona "
                                          "in basso a destra vicino all'orologio..."));
    // The hint is drawn in dark red, checked after ensurePolished so that the style's palette has
    // been applied.
    QCOMPARE(hint->palette().color(QPalette::WindowText), QColor(128, 0, 0));
}

void TestMainWindow::statusBar()
{
    Workstation w;
    w.frm->show();
    QCOMPARE(w.frm->StatusBar1->objectName(), QStringLiteral("StatusBar1"));
    // Fixed widths for the first three panels. The fourth is only required to be wider than 200.
    const int widths[] = {8, 260, 180};
    for (int i = 0; i < 4; ++i) {
        const QLabel *panel = w.frm->StatusBar1_panels[static_cast<std::size_t>(i)];
        QCOMPARE(panel->objectName(), QStringLiteral("StatusBar1_%1").arg(i));
        QVERIFY(panel->font().bold());
        QCOMPARE(panel->palette().color(QPalette::WindowText), QColor(Qt::blue));
        if (i < 3)
            QCOMPARE(panel->width(), widths[i]);
    }
    // The first, narrow panel carries no text.
    QVERIFY(w.frm->StatusBar1_panels[0]->text().isEmpty());
    QVERIFY(w.frm->StatusBar1_panels[3]->width() > 200);
}

void TestMainWindow::menuEntries()
{
    Workstation w;
    QStringList lines;
    // The menu is described from the top with no indent. A "hidden" state in the expected list
    // means the entry exists but is not shown.
    describe(*w.frm->pop_menu, QString(), lines);
    const QStringList expected = {
        QStringLiteral("v_scad|Gestione scadenze|on"),
        QStringLiteral("Inviomessaggi1|Invio messaggi|on"),
        QStringLiteral("-"),
        QStringLiteral("abelle1|Tabelle|on >"),
        QStringLiteral("  UtentiPC1|Utenti/PC|on"),
        QStringLiteral("  Scadenzeannuali1|Scadenze annuali|on"),
        QStringLiteral("  Festivit1|Festività|on"),
        QStringLiteral("  Entegestore1|Ente gestore|on"),
        QStringLiteral("Stampe1|Stampe|on >"),
        QStringLiteral("  Elencoscadenze1|Elenco scadenze generali|on"),
        QStringLiteral("  Elencofestivit1|Elenco festività|on"),
        QStringLiteral("  Elencoscadenzeannuali1|Elenco scadenze annuali|on"),
        QStringLiteral("Esportacalendario1|Esporta calendario...|on"),
        QStringLiteral("Opzioni1|Parametri|on >"),
        QStringLiteral("  ConfigurainvioEmail1|Configura invio Email|on"),
        QStringLiteral("  Registroinviiemail1|Registro invii email|on"),
        QStringLiteral("  Registroavvisi1|Registro avvisi|on"),
        QStringLiteral("  -"),
        QStringLiteral("  Attivapartenzaautomaticaallavviodiwindows1|ATTIVA partenza automatica all'avvio di windows|on"),
        QStringLiteral("  Disattiva1|DISATTIVA partenza automatica all'avvio di windows|on"),
        QStringLiteral("  -"),
        QStringLiteral("  VisualizzaindirizzoIPenomePC1|Visualizza indirizzo IP di questo computer|on"),
        QStringLiteral("  ModificaconnesionealServer1|Modifica connesione al Server|on"),
        // No database file on this workstation.
        QStringLiteral("v_servizi|Servizi|hidden >"),
        QStringLiteral("  Copia1|Copia|on"),
        QStringLiteral("  Ripristino1|Ripristino|on"),
        QStringLiteral("  -"),
        QStringLiteral("  Eliminatuttelescadenze1|Elimina scadenze precedenti a data gg/mm/aaaa|on"),
        QStringLiteral("  Eliminascadenzechecontengonolaparola1|Elimina scadenze che contengono la parola...|on"),
        QStringLiteral("  Svuotamessaggi1|Elimina messaggi|on"),
        QStringLiteral("-"),
        QStringLiteral("aIUTO1|Aiuto|on"),
        QStringLiteral("-"),
        QStringLiteral("Chiudiappluicazione1|Chiudi applicazione|on"),
    };
    QCOMPARE(lines, expected);
}

void TestMainWindow::menuButton()
{
    Workstation w;
    w.frm->showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w.frm->windowHandle()));
    // The expected top-left corner is 5 px in from the button's left edge and 25 px below its
    // bottom, mapped to screen coordinates.
    const QPoint corner = w.frm->sbt_menu->mapToGlobal(QPoint(5, w.frm->sbt_menu->height() + 25));

    QTest::mouseClick(w.frm->sbt_menu, Qt::LeftButton);
    QTRY_VERIFY(w.frm->pop_menu->isVisible());
    QCOMPARE(w.frm->pop_menu->x(), corner.x());
    // Kept on the screen, it opens below the button when it fits there.
    const int bottom = w.frm->screen()->availableGeometry().bottom();
    // bottom() is the last pixel row, hence the +1. With a bottom of 767, a menu 300 high and a
    // corner at y 600, the menu opens at min(600, 468) = 468, moved up so its last row sits on the
    // screen's edge.
    QCOMPARE(w.frm->pop_menu->y(), qMin(corner.y(), bottom + 1 - w.frm->pop_menu->height()));
    w.frm->pop_menu->hide();

    // A right-click on the button opens the same menu at the same x.
    Q_EMIT w.frm->sbt_menu->customContextMenuRequested(QPoint(2, 2));
    QTRY_VERIFY(w.frm->pop_menu->isVisible());
    QCOMPARE(w.frm->pop_menu->x(), corner.x());
    w.frm->pop_menu->hide();
    VERIFY_DIALOGS_DONE(w.dialogs);
}

void TestMainWindow::today_data()
{
    // From 21:00 the label shows the next day. At 20:59:59 on 31 December 2025 it still shows
    // Wednesday the 31st; at 21:00 it shows Thursday 1 January 2026, across the year. At 21:30 on
    // 28 February 2024 it shows the leap day, the 29th. The parts are separated by two spaces.
    QTest::addColumn<QDateTime>("clock");
    QTest::addColumn<QString>("shown");
    QTest::newRow("evening") << QDateTime(QDate(2025, 12, 31), QTime(20, 59, 59))
                             << QStringLiteral("mercoledì  31  dicembre  2025");
    QTest::newRow("from 21.00 the next day") << QDateTime(QDate(2025, 12, 31), QTime(21, 0))
                                             << QStringLiteral("giovedì  1  gennaio  2026");
    QTest::newRow("22.00 on 31 December") << QDateTime(QDate(2025, 12, 31), QTime(22, 0))
                                          << QStringLiteral("giovedì  1  gennaio  2026");
    QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 28), QTime(21, 30))
                              << QStringLiteral("giovedì  29  febbraio  2024");
    QTest::newRow("morning") << QDateTime(QDate(2024, 9, 2), QTime(8, 0))
                             << QStringLiteral("lunedì  2  settembre  2024");
}

void TestMainWindow::today()
{
    QFETCH(QDateTime, clock);
    QFETCH(QString, shown);
    Workstation w;
    // The clock starts three days early and the window is shown and closed once. The second
    // showWindow then has to refresh the date rather than keep the first one.
    test::SettableClock settable(clock.addDays(-3));
    w.frm->showWindow();
    w.frm->close();

    settable.set(clock);
    w.frm->showWindow();
    QCOMPARE(w.frm->lbl_oggi->text(), shown);
    QCOMPARE(w.frm->StatusBar1_panels[1]->text(), QStringLiteral("OGGI: ") + shown);
    // After one close the closing flag reads "N": the close put the window away without ending the
    // program.
    QCOMPARE(w.frm->closingFlag(), QStringLiteral("N"));
}

// No notification area here (offscreen): closing minimises the window.
void TestMainWindow::closeHides()
{
    Workstation w;
    QSignalSpy ended(&*w.frm, &Tfrm_menu::endRequested);
    // Before the window was ever shown, the flag is empty and close() is refused.
    QVERIFY(w.frm->closingFlag().isEmpty());
    QVERIFY(!w.frm->close());
    QVERIFY(!w.frm->programEnded());

    w.frm->showWindow();
    // Closing the shown window returns false and minimises it instead. The program is not ended,
    // endRequested is not emitted and connection attempts go on.
    QVERIFY(!w.frm->close());
    QVERIFY(w.frm->isMinimized());
    QVERIFY(!w.frm->programEnded());
    QCOMPARE(ended.count(), 0);
    QVERIFY(w.frm->timer_connetti.isActive());

    // showWindow brings a minimised window back to normal.
    w.frm->showWindow();
    QVERIFY(!w.frm->isMinimized());
    QVERIFY(w.frm->isVisible());
    VERIFY_DIALOGS_DONE(w.dialogs);
}

void TestMainWindow::exitButtons_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("button");
    QTest::newRow("deadlines") << QStringLiteral("p_scadenze") << QStringLiteral("BitBtn9");
    QTest::newRow("holidays") << QStringLiteral("p_feste") << QStringLiteral("BitBtn6");
    QTest::newRow("institution") << QStringLiteral("p_ente") << QStringLiteral("BitBtn5");
    QTest::newRow("users") << QStringLiteral("p_pc") << QStringLiteral("BitBtn13");
    QTest::newRow("annual") << QStringLiteral("p_sca_ann") << QStringLiteral("BitBtn17");
    QTest::newRow("settings") << QStringLiteral("p_parametri") << QStringLiteral("BitBtn8");
    QTest::newRow("mail log") << QStringLiteral("p_invii") << QStringLiteral("bbt_esci_invii");
    QTest::newRow("alarm log") << QStringLiteral("p_avvisi") << QStringLiteral("bbt_esci_avvisi");
}

void TestMainWindow::exitButtons()
{
    QFETCH(QString, page);
    QFETCH(QString, button);
    Workstation w;
    auto *p = w.frm->pgc_menu->findChild<QWidget *>(page);
    QVERIFY(p);
    w.frm->showPage(p);
    auto *esci = p->findChild<QPushButton *>(button);
    QVERIFY(esci);
    // The deadline page's button is a picture whose hint names it.
    QCOMPARE(esci->text().isEmpty() ? esci->toolTip() : esci->text(), QStringLiteral("Esci"));
    QTest::mouseClick(esci, Qt::LeftButton);
    // Each page's Esci minimises the window and never ends the program.
    QVERIFY(w.frm->isMinimized());
    QVERIFY(!w.frm->programEnded());
    VERIFY_DIALOGS_DONE(w.dialogs);
}

void TestMainWindow::tablePagesNotConnected_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("holidays") << QStringLiteral("Festivit1");
    QTest::newRow("annual deadlines") << QStringLiteral("Scadenzeannuali1");
    QTest::newRow("users") << QStringLiteral("UtentiPC1");
    QTest::newRow("mail log") << QStringLiteral("Registroinviiemail1");
    QTest::newRow("alarm log") << QStringLiteral("Registroavvisi1");
}

// Without a connection the table pages give the warning and stay away.
void TestMainWindow::tablePagesNotConnected()
{
    QFETCH(QString, entry);
    Workstation w;
    // The case starts on the settings page, so it can check below that the tab set did not change.
    w.frm->showPage(w.frm->p_parametri);
    // One "ok" is queued for the single warning box.
    w.dialogs.ok();
    w.entry(qPrintable(entry))->trigger();
    QCOMPARE(w.dialogs.shown().size(), 1);
    QCOMPARE(w.dialogs.shown().first().kind, QStringLiteral("warning"));
    // Only the start of the warning is fixed: the not-connected text followed by a newline.
    QVERIFY(w.dialogs.shown().first().text.startsWith(notConnectedWarning() + QLatin1Char('\n')));
    QCOMPARE(w.visibleTabs(), QStringList{QStringLiteral("p_parametri")});
    VERIFY_DIALOGS_DONE(w.dialogs);
}

void TestMainWindow::closeApplication_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("ends");
    // Columns: whether the window was shown first, the answer to the question, and whether the
    // program must end.
    QTest::newRow("no") << true << QStringLiteral("no") << false;
    QTest::newRow("yes") << true << QStringLiteral("yes") << true;
    QTest::newRow("yes, never shown") << false << QStringLiteral("yes") << true;
}

void TestMainWindow::closeApplication()
{
    QFETCH(bool, shown);
    QFETCH(QString, answer);
    QFETCH(bool, ends);
    const test::TempDatabase db;
    Workstation w;
    // The window is connected first, so the case can check that ending drops the connection and
    // declining keeps it.
    w.connectTo(db);
    if (shown)
        w.frm->showWindow();
    QSignalSpy ended(&*w.frm, &Tfrm_menu::endRequested);

    test::script(w.dialogs, {answer});
    w.entry("Chiudiappluicazione1")->trigger();
    QCOMPARE(w.dialogs.texts(),
             QStringList{QStringLiteral("question: Proseguendo verrà chiusa l'applicazione e non sarà più operativa "
                                        "fino al prossimo riavvio... Confermare?")});
    QCOMPARE(w.frm->programEnded(), ends);
    QCOMPARE(ended.count(), ends ? 1 : 0);
    // The closing flag is only compared when the window was shown. A shown window reads "S" after
    // ending and "N" after declining.
    if (shown)
        QCOMPARE(w.frm->closingFlag(), ends ? QStringLiteral("S") : QStringLiteral("N"));
    QCOMPARE(w.dm.connected(), !ends);
    // The window stays visible only if it was shown and the answer was no.
    QCOMPARE(w.frm->isVisible(), shown && !ends);
    VERIFY_DIALOGS_DONE(w.dialogs);
}

void TestMainWindow::autostart_data()
{
    // Steps "on" or "off" with the answer; "P" in the value is the program's path.
    QTest::addColumn<QStringList>("steps");
    // In value, each "P" is replaced by the program's path, and an empty value means no entry may
    // exist. "Pe" therefore expects the path followed by the letter e; a later "on" writes the
    // bare path again.
    QTest::addColumn<QString>("value");
    QTest::newRow("on") << QStringList{QStringLiteral("on:yes")} << QStringLiteral("P");
    QTest::newRow("on declined") << QStringList{QStringLiteral("on:no")} << QString();
    QTest::newRow("off") << QStringList{QStringLiteral("off:yes")} << QStringLiteral("Pe");
    QTest::newRow("off twice") << QStringList{QStringLiteral("off:yes"), QStringLiteral("off:yes")}
                               << QStringLiteral("Pe");
    QTest::newRow("off then on") << QStringList{QStringLiteral("off:yes"), QStringLiteral("on:yes")}
                                 << QStringLiteral("P");
    QTest::newRow("off declined") << QStringList{QStringLiteral("on:yes"), QStringLiteral("off:no")}
                                  << QStringLiteral("P");
}

void TestMainWindow::autostart()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, value);
    Workstation w;
    QStringList expectedTexts;
    for (const QString &step : steps) {
        const bool on = step.startsWith(QLatin1String("on"));
        // The part after the colon is the scripted answer, "yes" or "no".
        test::script(w.dialogs, {step.section(QLatin1Char(':'), 1)});
        w.entry(on ? "Attivapartenzaautomaticaallavviodiwindows1" : "Disattiva1")->trigger();
        expectedTexts << (on ? QStringLiteral("question: Confermi ATTIVAZIONE?")
                             : QStringLiteral("question: Confermi DISATTIVAZIONE?"));
    }
    QCOMPARE(w.dialogs.texts(), expectedTexts);
    // autostart::value returns what the autostart entry holds, or nothing when there is no entry.
    const std::optional<QString> written = autostart::value();
    if (value.isEmpty()) {
        QVERIFY(!written);
    } else {
        QVERIFY(written);
        QCOMPARE(*written, QString(value).replace(QLatin1Char('P'), QCoreApplication::applicationFilePath()));
    }
    VERIFY_DIALOGS_DONE(w.dialogs);
}

void TestMainWindow::autostartUnwritable_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("question");
    QTest::newRow("on") << QStringLiteral("Attivapartenzaautomaticaallavviodiwindows1")
                        << QStringLiteral("question: Confermi ATTIVAZIONE?");
    QTest::newRow("off") << QStringLiteral("Disattiva1") << QStringLiteral("question: Confermi DISATTIVAZIONE?");
}

void TestMainWindow::autostartUnwritable()
{
    QFETCH(QString, entry);
    QFETCH(QString, question);
    Workstation w;
    // With the config home blocked, either entry asks its question, then reports the missing
    // registry key and leaves no value behind.
    w.root.blockConfigHome();
    w.dialogs.yes().ok();
    w.entry(entry.toLatin1().constData())->trigger();
    QCOMPARE(w.dialogs.texts(), (QStringList{question, QStringLiteral("plain: Chiave di registro non trovata!")}));
    QVERIFY(!autostart::value());
    VERIFY_DIALOGS_DONE(w.dialogs);
}

void TestMainWindow::address()
{
    Workstation w;
    w.dialogs.ok();
    w.entry("VisualizzaindirizzoIPenomePC1")->trigger();
    // The box shows the workstation's address after "IP:" and two spaces.
    QCOMPARE(w.dialogs.texts(), QStringList{QStringLiteral("information: IP:  10.0.0.7")});
    VERIFY_DIALOGS_DONE(w.dialogs);
}

// The office's own guide is opened; with no guide anywhere nothing is
// shown (the test program's folder holds none).
void TestMainWindow::help_data()
{
    QTest::addColumn<bool>("officeGuide");
    QTest::newRow("office's own guide") << true;
    QTest::newRow("no guide") << false;
}

void TestMainWindow::help()
{
    QFETCH(bool, officeGuide);
    Workstation w;
    // The office guide is looked for at Velmora/Help.pdf under the temporary root. An empty file
    // there is enough when officeGuide is set.
    const QString guide = w.root.root() + QStringLiteral("Velmora/Help.pdf");
    if (officeGuide) {
        QFile file(guide);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    Opener opener;
    // File URLs go to opener while the entry runs, so nothing reaches the desktop. The handler is
    // removed right after.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    w.entry("aIUTO1")->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // With no guide, nothing at all is opened and no box is shown.
    QCOMPARE(opener.opened, officeGuide ? QList<QUrl>{QUrl::fromLocalFile(guide)} : QList<QUrl>{});
    VERIFY_DIALOGS_DONE(w.dialogs);
}

void TestMainWindow::iconBeforeConnecting()
{
    Workstation w;
    // Until the first connection, the tray icon says it is connecting and has no context menu.
    QCOMPARE(w.frm->icona->toolTip(), QStringLiteral("Connessione in corso..."));
    QVERIFY(!w.frm->icona->contextMenu());
    // A click and a context request on the icon are both ignored; the window stays hidden.
    Q_EMIT w.frm->icona->activated(QSystemTrayIcon::Trigger);
    Q_EMIT w.frm->icona->activated(QSystemTrayIcon::Context);
    QVERIFY(!w.frm->isVisible());
    VERIFY_DIALOGS_DONE(w.dialogs);
}

// Logging off or shutting down: the program ends without asking.
void TestMainWindow::sessionEnd()
{
    const test::TempDatabase db;
    Workstation w;
    w.connectTo(db);
    w.frm->showWindow();
    QSignalSpy ended(&*w.frm, &Tfrm_menu::endRequested);
    // SIGTERM plays logging off. endRequested arrives through the event loop, hence the wait of up
    // to 5 s.
    std::raise(SIGTERM);
    QVERIFY(ended.wait(5000));
    QCOMPARE(w.frm->closingFlag(), QStringLiteral("S"));
    QVERIFY(w.frm->programEnded());
    QVERIFY(!w.dm.connected());
    // The program ends without asking, so no box at all was shown.
    QVERIFY(w.dialogs.shown().isEmpty());
}

// "Configura invio Email" from the tray, the window hidden: the page shows the
// stored addresses, and "Salva" keeps them.
void TestMainWindow::settingsFromTray()
{
    const test::TempDatabase db;
    Workstation w;
    w.connectTo(db);
    // ind_mail holds two addresses joined by a line feed, ascii_char(10). The memo must show them
    // as two lines.
    db.exec({QStringLiteral("UPDATE parametri SET smtp='smtp.scuola.example', porta_smtp='25', user_name='segreteria', "
                            "pw='x', mail_mitt='segreteria@scuola.example', nome_mitt='Segreteria', "
                            "ind_mail='uno@scuola.example' || ascii_char(10) || 'due@scuola.example'")});
    QVERIFY(!w.frm->isVisible());
    w.entry("ConfigurainvioEmail1")->trigger();
    QVERIFY(w.frm->isVisible());
    auto *memo = w.frm->findChild<QPlainTextEdit *>(QStringLiteral("memo_ind_mail"));
    QVERIFY(memo);
    QCOMPARE(memo->toPlainText(), QStringLiteral("uno@scuola.example\ndue@scuola.example"));
    // "yes" confirms the save and "ok" closes the completion box.
    w.dialogs.yes().ok();
    QTest::mouseClick(w.frm->findChild<QPushButton *>(QStringLiteral("BitBtn7")), Qt::LeftButton);
    VERIFY_DIALOGS_DONE(w.dialogs);
    // A second connection reads the column back, so the check sees what reached the database
    // rather than the window's own set.
    const auto reader = db.connect(QStringLiteral("reader"));
    reader->open(reader->t_par, QStringLiteral("select ind_mail from parametri"));
    QCOMPARE(reader->t_par.value(QStringLiteral("ind_mail")).toString(),
             QStringLiteral("uno@scuola.example\ndue@scuola.example"));
}

// "Esporta calendario..." from the tray: its window alone, the main window
// stays hidden; the file holds the workstation's deadline.
void TestMainWindow::calendarFromTray()
{
    const test::TempDatabase db;
    // One deadline in 2099 addressed to every workstation ("tutti").
    db.exec({QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('12/20/2099', '09.00', 'Futura', 'tutti')")});
    Workstation w;
    w.connectTo(db);
    w.entry("Esportacalendario1")->trigger();
    auto *window = w.frm->findChild<QWidget *>(QStringLiteral("frm_cal"));
    QVERIFY(window && window->isVisible());
    QVERIFY(!w.frm->isVisible());
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("scadenze.ics"));
    // The save dialog is answered with the temporary file, then the completion box with ok.
    w.dialogs.file(file).ok();
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("bbt_esporta")), Qt::LeftButton);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The written calendar must hold the deadline as a SUMMARY line ending in CRLF.
    QVERIFY(written.readAll().contains("SUMMARY:Futura\r\n"));
    VERIFY_DIALOGS_DONE(w.dialogs);
}

void TestMainWindow::logFromTray_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("row");
    // One mail, as the queue leaves it once sent.
    QTest::newRow("mail log")
        << QStringLiteral("Registroinviiemail1") << QStringLiteral("p_invii") << QStringLiteral("dbg_invii")
        << QStringLiteral("INSERT INTO invii_mail (id_scadenza, data, ora, scadenza, mail, pc, stato, creata, tentata) "
                          "VALUES (1, '12/10/2026', '10.30', 'Collegio', 'preside@scuola.example', '10.0.0.7', "
                          "'inviata', '2026-12-10 10:30:00', '2026-12-10 10:30:01')");
    // One alarm, as a workstation leaves it once shown.
    QTest::newRow("alarm log")
        << QStringLiteral("Registroavvisi1") << QStringLiteral("p_avvisi") << QStringLiteral("dbg_avvisi")
        << QStringLiteral("INSERT INTO avvisi (chiave, id_scadenza, data, ora, scadenza, pc, mostrato, modo) "
                          "VALUES ('k', 1, '12/10/2026', '10.30', 'Collegio', '10.0.0.7', '2026-12-10 10:30:00', "
                          "'nel suo minuto')");
}

// A log from the tray: on a page of its own.
void TestMainWindow::logFromTray()
{
    QFETCH(QString, entry);
    QFETCH(QString, page);
    QFETCH(QString, grid);
    QFETCH(QString, row);
    const test::TempDatabase db;
    Workstation w;
    w.connectTo(db);
    // The log row is inserted through the workstation's own connection after it is connected.
    w.dm.run(row);
    w.trigger(entry.toLatin1().constData());
    QCOMPARE(w.visibleTabs(), QStringList{page});
    QVERIFY(w.frm->isVisible());
    const auto *shown = w.frm->pgc_menu->findChild<QWidget *>(page)->findChild<QAbstractItemView *>(grid);
    QVERIFY(shown);
    QCOMPARE(shown->model()->rowCount(), 1);
    // Column 0 of the only row is the deadline text from the inserted row.
    QCOMPARE(shown->model()->index(0, 0).data().toString(), QStringLiteral("Collegio"));
    VERIFY_DIALOGS_DONE(w.dialogs);
}

// The runner sees all slots declared in the class, including the three defined after this line.
QTEST_MAIN(TestMainWindow)
#include "test_app_window.moc"

void TestMainWindow::showingWithoutConnection_data()
{
    QTest::addColumn<bool>("gaveUp");
    QTest::addColumn<QStringList>("boxes");
    // While the first connection is still being made, showing the window opens no box.
    QTest::newRow("first connection being made") << false << QStringList();
    QTest::newRow("attempts given up")
        << true << QStringList{QStringLiteral("warning: ") + notConnectedWarning() + QStringLiteral("\nDatabase non connesso")};
}

// Shown while there is no database to read: the window comes all the same,
// and says why its lists are empty, unless the first connection is still
// being made (it fills the window itself).
void TestMainWindow::showingWithoutConnection()
{
    QFETCH(bool, gaveUp);
    QFETCH(QStringList, boxes);
    Workstation w;
    QVERIFY(w.frm->timer_connetti.isActive());
    // Stopping the connection timer stands for attempts that were given up. showWindow then gives
    // one warning ending in "Database non connesso".
    if (gaveUp)
        w.frm->timer_connetti.stop();
    // One "ok" is queued per expected box: none for the first row, one for the second.
    for (int i = 0; i < boxes.size(); ++i)
        w.dialogs.ok();
    w.frm->showWindow();
    QCOMPARE(w.dialogs.texts(), boxes);
    VERIFY_DIALOGS_DONE(w.dialogs);
    QVERIFY(w.frm->isVisible());
}

// A 1366 by 768 screen, the most common office laptop, under a desktop
// panel (GNOME's top bar: 32 pixels) with the window's title bar (37): the
// window fits, and every page fits the window without squeezing a control
// below its smallest size (the status bar stays in sight).
void TestMainWindow::fitsALaptopScreen()
{
    // Pixels the desktop takes on top of the window's own height.
    constexpr int panel = 32;
    constexpr int titleBar = 37;
    Workstation w;
    QVERIFY(w.frm->width() <= 1366);
    // The window's height, plus the panel, plus the title bar must stay within the screen's 768
    // pixels.
    QVERIFY(w.frm->height() + panel + titleBar <= 768);
    w.frm->show();
    QStringList squeezed;
    QTabWidget *pages = w.frm->pgc_menu;
    // Pending events are processed first so layouts settle. Any page whose minimumSizeHint exceeds
    // its current size is recorded, for example "p_feste needs 900x600, has 880x560".
    const auto check = [&squeezed](const QWidget *page, const QString &what) {
        QCoreApplication::processEvents();
        const QSize needed = page->minimumSizeHint();
        if (needed.height() > page->height() || needed.width() > page->width())
            squeezed << QStringLiteral("%1 needs %2x%3, has %4x%5")
                            .arg(what)
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(page->width())
                            .arg(page->height());
    };
    for (int i = 0; i < pages->count(); ++i) {
        QWidget *page = pages->widget(i);
        // The p_stampe page is left out of the check.
        if (page == w.frm->p_stampe)
            continue;
        pages->setCurrentIndex(i);
        check(page, page->objectName());
    }
    // The mail settings with a provider's registration shown.
    pages->setCurrentWidget(w.frm->p_parametri);
    auto *signIn = w.frm->p_parametri->findChild<QComboBox *>(QStringLiteral("cmb_accesso"));
    QVERIFY(signIn);
    // Index 0 is skipped. Every other sign-in choice is checked on the settings page and reported
    // under its combo text.
    for (int i = 1; i < signIn->count(); ++i) {
        signIn->setCurrentIndex(i);
        check(w.frm->p_parametri, signIn->currentText());
    }
    QVERIFY2(squeezed.isEmpty(), qPrintable(squeezed.join(QLatin1Char('\n'))));
    // The status bar's last pixel row lies inside the window, so it stays in sight.
    QVERIFY(w.frm->StatusBar1->geometry().bottom() < w.frm->height());
}
