// Start-up: one copy per program file, the splash screen, the windows in
// their order, the event loop.
#include "Script.h"
#include "TempRoot.h"
#include "app/Splash.h"
#include "app/Startup.h"
#include "db/Sql.h"
#include "platform/SingleInstance.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QtTest>

#include <csignal>

using namespace velmora;
using velmora::test::ScriptedDialogs;

// QtTest runs each private slot below as one case, in the order declared. Each case makes its own
// temporary root, scripted dialogs and Startup, so no state passes from one case to the next.
class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void italianButtons();
    void splashScreen();
    void secondCopyRefused();
    void start();
    void setUpEndsProgram();
};

void TestStartup::italianButtons()
{
    // Constructing a Startup is enough for the platform's standard button texts to come out in
    // Italian; the object stays alive while the three lookups below run.
    const Startup startup;
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Sì"));
    // "&No" is the same word in Italian, so this row only checks that the lookup hands the text
    // back unchanged.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&No"), QStringLiteral("&No"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annulla"));
}

void TestStartup::splashScreen()
{
    const TSplashScreen splash;
    QCOMPARE(splash.objectName(), QStringLiteral("splash"));
    QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(splash.Timer1.objectName(), QStringLiteral("Timer1"));
    // The splash timer is a single 3000 ms shot that is already running once the splash exists.
    // The start() case relies on this when it expects prepare() to take at least 3000 ms.
    QCOMPARE(splash.Timer1.interval(), 3000);
    QVERIFY(splash.Timer1.isSingleShot());
    QVERIFY(splash.Timer1.isActive());

    const auto *title = splash.findChild<QLabel *>(QStringLiteral("lbl_titolo"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("VELMORA"));
    QVERIFY(title->font().bold());
    QVERIFY(title->font().pointSize() >= 24);
    const auto *loading = splash.findChild<QLabel *>(QStringLiteral("lbl_caricamento"));
    QVERIFY(loading);
    QCOMPARE(loading->text(), QStringLiteral("...caricamento in corso..."));
    // Each picture label must exist and hold a loaded pixmap. QVERIFY2 reports the name of the
    // label that failed.
    for (const char *picture : {"img_logo", "img_splash"}) {
        const auto *l = splash.findChild<QLabel *>(QLatin1String(picture));
        QVERIFY2(l && !l->pixmap().isNull(), picture);
    }
    for (const char *name : {"lbl_nome", "lbl_descr"}) {
        const auto *l = splash.findChild<QLabel *>(QLatin1String(name));
        QVERIFY2(l && !l->text().isEmpty(), name);
    }
}

// The refusal is shown and nothing else is made.
void TestStartup::secondCopyRefused()
{
    const test::TempRoot root;
    ScriptedDialogs dialogs;
    dialogs.ok();
    // This object claims the single-instance slot for the program's path first, so the Startup
    // built below finds another copy already running.
    SingleInstance first(QCoreApplication::applicationFilePath());
    QVERIFY(!first.anotherRunning());
    // The spy records that the refused copy asks the first holder to bring its window forward.
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    Startup startup;
    QVERIFY(!startup.prepare());
    QCOMPARE(dialogs.texts(),
             QStringList{QStringLiteral("plain: Software già attivo fra le icone in basso a destra vicino all'orologio")});
    // When prepare() refuses, it builds neither the main window, the data module nor the two
    // message windows.
    QVERIFY(!startup.frm_menu && !startup.dm && !startup.frm_msg && !startup.frm_sms);
    // The refused start must also leave no Velmora folder under the temporary root.
    QVERIFY(!QDir(root.root() + QStringLiteral("Velmora")).exists());
    // The raise request arrives through the event loop, so the case waits up to 5 s instead of
    // counting emissions at once.
    QVERIFY(raised.wait(5000));
    VERIFY_DIALOGS_DONE(dialogs);
}

void TestStartup::start()
{
    const test::TempRoot root;
    // A connection file is written before the start, so prepare() asks no first-start question. In
    // setUpEndsProgram, with no file, the dialogs are answered "no" and then "cancel".
    root.writeConnectionFile("127.0.0.2/1:/nowhere.fdb\n");
    ScriptedDialogs dialogs;
    Startup startup;

    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(startup.prepare());
    // The 3000 ms single shot of the splash screen bounds how fast prepare() can return.
    QVERIFY(elapsed.elapsed() >= 3000);
    QVERIFY(startup.frm_menu && startup.dm && startup.frm_msg && startup.frm_sms);
    QCOMPARE(startup.frm_msg->objectName(), QStringLiteral("frm_msg"));
    QCOMPARE(startup.frm_sms->objectName(), QStringLiteral("frm_sms"));
    QVERIFY(!startup.frm_menu->isVisible());
    QVERIFY(!startup.frm_msg->isVisible());
    QVERIFY(!startup.frm_sms->isVisible());
    // The key is read at each connection attempt, from the workstation's address.
    QVERIFY(startup.dm->keyLookup);
    // keyLookup is a callable that is checked to be set and then called. Its result must equal
    // ip_locale().
    QCOMPARE(startup.dm->keyLookup(), ip_locale());
    QVERIFY(startup.frm_menu->timer_connetti.isActive());
    QVERIFY(!startup.frm_menu->programEnded());

    // In the loop: shown at once (no notification area here); put away by its
    // close box; brought back by another copy; ended by the session's end.
    bool shownAtStart = false;
    bool minimised = false;
    bool refused = false;
    bool broughtBack = false;
    // Both single shots fire inside exec() below. The first, at 200 ms, records state into the
    // flags. The second, at 800 ms, checks the window was brought back and ends the session.
    QTimer::singleShot(200, [&] {
        shownAtStart = startup.frm_menu->isVisible();
        startup.frm_menu->close();
        minimised = startup.frm_menu->isMinimized();
        // A second SingleInstance for the same program path must report a running copy. It is the
        // same refusal that secondCopyRefused checks, and it is what brings the window back before
        // the 800 ms step.
        SingleInstance other(QCoreApplication::applicationFilePath());
        refused = other.anotherRunning();
    });
    QTimer::singleShot(800, [&] {
        broughtBack = startup.frm_menu->isVisible() && !startup.frm_menu->isMinimized();
        // SIGTERM plays the end of the session. exec() must then return 0 with the closing flag
        // set to "S".
        std::raise(SIGTERM);
    });
    QCOMPARE(startup.exec(), 0);
    QVERIFY(shownAtStart);
    QVERIFY(minimised);
    QVERIFY(refused);
    QVERIFY(broughtBack);
    QCOMPARE(startup.frm_menu->closingFlag(), QStringLiteral("S"));
    QVERIFY(!startup.frm_menu->isVisible());
    VERIFY_DIALOGS_DONE(dialogs);
}

// No server named on the first start: everything is still created, and the
// loop ends at once.
void TestStartup::setUpEndsProgram()
{
    const test::TempRoot root;
    ScriptedDialogs dialogs;
    // The two first-start questions are answered "no" and then "cancel", so no server gets named.
    test::script(dialogs, {QStringLiteral("no"), QStringLiteral("cancel")});
    Startup startup;
    QVERIFY(startup.prepare());
    QVERIFY(startup.frm_menu && startup.dm && startup.frm_msg && startup.frm_sms);
    // The menu window is already marked ended when prepare() returns. That is why exec() below
    // must come back within 1000 ms instead of running a normal loop.
    QVERIFY(startup.frm_menu->programEnded());
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(startup.exec(), 0);
    QVERIFY(elapsed.elapsed() < 1000);
    QVERIFY(!startup.frm_menu->isVisible());
    VERIFY_DIALOGS_DONE(dialogs);
}

// QTEST_MAIN creates the application and runs the cases. The moc include supplies the meta-object
// for the class declared in this file.
QTEST_MAIN(TestStartup)
#include "test_app_startup.moc"
