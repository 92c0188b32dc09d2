// The ticks of timer_connetti: connecting, the lists the timers use, the
// start with the session, and the retries of a workstation that cannot
// reach its database, which say so once they slow down.
#include "MainWindow.h"
#include "app/Fmenu.h"
#include "db/Fdm.h"
#include "db/Schema.h"
#include "platform/Autostart.h"
#include "widgets/PopupNotice.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDatabase.h"

#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace velmora;
using velmora::test::ScriptedDialogs;

namespace {

const QString key = QStringLiteral("10.0.0.7");

// Each workstation reports key as its address unless a test changes w.address, so the lists it
// opens are filtered on that pc.
struct Workstation : test::MainWindow {
    explicit Workstation(const QByteArray &connectionFile) : MainWindow(connectionFile, key) {}
};

} // namespace

class TestConnectTick : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void givesUp_data();
    void givesUp();
    void saysWhenItGetsThrough();
    void connects();
    void iconShowsDeadlines();
    void autostartKept_data();
    void autostartKept();
    void waitsForAnAddress();
    void followsANewAddress();
};

void TestConnectTick::givesUp_data()
{
    QTest::addColumn<QByteArray>("connectionFile");
    QTest::addColumn<QString>("cause");        // what the box says first
    QTest::addColumn<QString>("engineWords");  // and, among the engine's own
    // Port 1 on a loopback address that nobody serves, so the engine reports a network failure
    // rather than a missing file.
    QTest::newRow("unreachable server") << QByteArray("127.0.0.2/1:/nowhere.fdb\n")
        << "Impossibile collegarsi al database \"127.0.0.2/1:/nowhere.fdb\". Il computer che contiene il database non risponde."
        << "Unable to complete network request";
    // Only the first line names the database: the box quotes an empty name, and the path on the
    // second line is not tried in its place.
    QTest::newRow("empty first line") << QByteArray("\n127.0.0.2/1:/nowhere.fdb\n")
        << "Impossibile collegarsi al database \"\". Il file del database non si trova dove indica il collegamento."
        << "";
    QTest::newRow("no such database") << QByteArray("/nowhere/Velmora.FDB\n")
        << "Impossibile collegarsi al database \"/nowhere/Velmora.FDB\". "
           "Il file del database non si trova dove indica il collegamento."
        << "/nowhere/Velmora.FDB";
    // An empty connection file tells givesUp to write the damaged file itself and to put its path
    // into both texts in place of %1.
    QTest::newRow("damaged database file") << QByteArray()
        << "Impossibile collegarsi al database \"%1\". Il database rifiuta il collegamento." << "%1";
}

// 21 attempts, quiet; then the menu without a connection, a tooltip that
// says so, one box with the cause, and one attempt a minute from then on.
void TestConnectTick::givesUp()
{
    QFETCH(QByteArray, connectionFile);
    QFETCH(QString, cause);
    QFETCH(QString, engineWords);
    // A database file the engine refuses: the right name, nothing of a database in it.
    QTemporaryDir folder;
    const QString damaged = folder.filePath(QStringLiteral("Velmora.FDB"));
    // The file gets 16384 copies of one filler byte and the usual name, and its path is followed
    // by a newline like the other rows.
    if (connectionFile.isEmpty()) {
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(16384, '\x5a'));
        file.close();
        connectionFile = damaged.toUtf8() + '\n';
        cause = cause.arg(damaged);
        engineWords = engineWords.arg(damaged);
    }
    Workstation w(connectionFile);
    // Twenty ticks that each keep the retry timer running, attach no menu to the icon and show no
    // box; the attempt number goes into the failure message.
    for (int attempt = 1; attempt <= 20; ++attempt) {
        w.frm->connectTick();
        QVERIFY2(w.frm->timer_connetti.isActive(), qPrintable(QString::number(attempt)));
        QVERIFY(!w.frm->icona->contextMenu());
        QCOMPARE(w.frm->icona->toolTip(), QStringLiteral("Connessione in corso..."));
        QVERIFY(w.dialogs.shown().isEmpty());
    }
    // Scripts the answer to the one box that the 21st tick is expected to show.
    w.dialogs.ok();
    w.frm->connectTick();
    QVERIFY(w.frm->timer_connetti.isActive());
    // After giving up, the retry timer slows to 60000 ms, that is one attempt a minute.
    QCOMPARE(w.frm->timer_connetti.interval(), 60000);
    QCOMPARE(w.frm->icona->contextMenu(), w.frm->pop_menu);
    QCOMPARE(w.frm->icona->toolTip(), QStringLiteral("Velmora - Database non connesso"));
    // Without a connection neither the deadline timer nor the message timer starts, and no
    // autostart entry is written.
    QVERIFY(!w.frm->Timer_scad.isActive());
    QVERIFY(!w.frm->timer_sms.isActive());
    QVERIFY(!w.dm.connected());
    QVERIFY(!autostart::value());
    const QStringList boxes = w.dialogs.texts();
    QCOMPARE(boxes.size(), 1);
    const QString box = boxes.first();
    // The box reads "error: ", then the cause, then the advice to check the server; for the
    // empty-first-line row engineWords is empty, so the contains check below always passes.
    QVERIFY2(box.startsWith(QStringLiteral("error: ") + cause + QStringLiteral("\nControllare che il computer che contiene "
                                                                              "il database sia acceso")),
             qPrintable(box));
    QVERIFY2(box.contains(engineWords), qPrintable(box));
    QVERIFY2(box.endsWith(QStringLiteral("\nIl programma riprova da solo a collegarsi ogni minuto e avvisa quando il "
                                         "collegamento riesce.")),
             qPrintable(box));

    // The attempts of every minute after are quiet.
    w.frm->connectTick();
    // A tick after the box keeps the count at one: the box is shown once, not at every minute's
    // attempt.
    QCOMPARE(w.dialogs.texts().size(), 1);
    QCOMPARE(w.frm->icona->toolTip(), QStringLiteral("Velmora - Database non connesso"));

    // Without a connection a click on the icon does nothing.
    Q_EMIT w.frm->icona->activated(QSystemTrayIcon::Trigger);
    QVERIFY(!w.frm->isVisible());
    VERIFY_DIALOGS_DONE(w.dialogs);
}

// Once the database is there, the attempt of the minute gets through and
// says so.
void TestConnectTick::saysWhenItGetsThrough()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Velmora.FDB"));
    // The path points to a file that does not exist yet, so the first 21 ticks fail the way a
    // missing database does.
    Workstation w(file.toUtf8() + '\n');
    for (int attempt = 1; attempt <= 20; ++attempt)
        w.frm->connectTick();
    w.dialogs.ok();
    w.frm->connectTick();
    QCOMPARE(w.frm->icona->toolTip(), QStringLiteral("Velmora - Database non connesso"));

    // Once the file exists, the next tick of the slow timer connects, stops the retries, starts
    // the deadline timer and raises the popup notice.
    createDatabase(file);
    w.frm->connectTick();
    QVERIFY(w.dm.connected());
    QVERIFY(!w.frm->timer_connetti.isActive());
    QVERIFY(w.frm->Timer_scad.isActive());
    QCOMPARE(w.frm->icona->toolTip(), QStringLiteral("Velmora - Gestione scadenze"));
    const auto *notice = w.frm->findChild<PopupNotice *>(QStringLiteral("HTMLPopup1"));
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(notice->text(), PopupNotice::withClose(QStringLiteral("Collegamento al database riuscito: il programma è "
                                                                   "di nuovo operativo.")));
    VERIFY_DIALOGS_DONE(w.dialogs);
}

void TestConnectTick::connects()
{
    const test::TempDatabase db;
    // Two clients, and only one matches key, so workstationUser must pick its user by this
    // workstation's pc.
    db.exec({QStringLiteral("INSERT INTO client(utente, pc) VALUES('Bianchi Anna', '10.0.0.8')"),
             QStringLiteral("INSERT INTO client(utente, pc) VALUES('Rossi Maria', '10.0.0.7')")});
    Workstation w((db.file() + QLatin1Char('\n')).toUtf8());

    w.frm->connectTick();
    QVERIFY(w.dm.connected());
    // The database name is the first line of the connection file, without its newline.
    QCOMPARE(w.dm.databaseName, db.file());
    QVERIFY(!w.frm->timer_connetti.isActive());
    QVERIFY(w.frm->Timer_scad.isActive());
    QVERIFY(w.frm->timer_sms.isActive());
    QCOMPARE(w.frm->icona->contextMenu(), w.frm->pop_menu);
    QCOMPARE(w.frm->icona->toolTip(), QStringLiteral("Velmora - Gestione scadenze"));
    QVERIFY(w.dm.t_sca_timer.isOpen());
    // The timer's list takes rows for 'tutti' or for this pc; for a 'tutti' row, letto is 'S' only
    // when scadenze_viste holds a seen mark for this pc or for 'tutti'.
    QCOMPARE(w.dm.t_sca_timer.sql(),
             QStringLiteral("select data, ora, scadenza, mail, IIF(pc='tutti', IIF(EXISTS(select 1 from scadenze_viste v "
                            "where v.id_scadenza=scadenze.id and v.pc || '' in ('10.0.0.7', 'tutti')), 'S', NULL), letto) "
                            "AS letto, pc, id from scadenze WHERE (pc='tutti' OR pc='10.0.0.7') ORDER BY data,ora"));
    QVERIFY(w.dm.t_sms.isOpen());
    QCOMPARE(w.dm.t_sms.sql(), QStringLiteral("select * from messaggi WHERE pc='10.0.0.7'"));
    QCOMPARE(w.frm->workstationUser(), QStringLiteral("Rossi Maria"));
    // On first connection the autostart entry is set to the running program's path.
    QCOMPARE(autostart::value(), std::optional<QString>(QCoreApplication::applicationFilePath()));
    QVERIFY(w.dialogs.shown().isEmpty());
}

void TestConnectTick::iconShowsDeadlines()
{
    const test::TempDatabase db;
    Workstation w((db.file() + QLatin1Char('\n')).toUtf8());
    w.frm->connectTick();
    // Another page is left current before closing, so the check below shows the icon click
    // switching back to the deadlines page.
    w.frm->showPage(w.frm->p_feste);
    w.frm->close();

    Q_EMIT w.frm->icona->activated(QSystemTrayIcon::Trigger);
    QVERIFY(w.frm->isVisible());
    QVERIFY(!w.frm->isMinimized());
    QCOMPARE(w.frm->pgc_menu->currentWidget(), w.frm->p_scadenze);
    // Every tab except the deadlines page is hidden after the icon click.
    for (int i = 0; i < w.frm->pgc_menu->count(); ++i)
        QCOMPARE(w.frm->pgc_menu->isTabVisible(i), w.frm->pgc_menu->widget(i) == w.frm->p_scadenze);

    w.frm->close();
    // The menu's v_scad entry brings the window back in the same way as the icon click.
    w.frm->pop_menu->findChild<QAction *>(QStringLiteral("v_scad"))->trigger();
    QVERIFY(!w.frm->isMinimized());
    QCOMPARE(w.frm->pgc_menu->currentWidget(), w.frm->p_scadenze);
    QVERIFY(w.dialogs.shown().isEmpty());
}

void TestConnectTick::autostartKept_data()
{
    QTest::addColumn<QString>("existing");
    QTest::newRow("another path") << QStringLiteral("/opt/altro/velmora");
    // A path that differs from the program's own by one trailing character, so an entry close to
    // the program's path is not mistaken for it.
    QTest::newRow("switched off") << QCoreApplication::applicationFilePath() + QLatin1Char('e');
}

void TestConnectTick::autostartKept()
{
    QFETCH(QString, existing);
    const test::TempDatabase db;
    Workstation w((db.file() + QLatin1Char('\n')).toUtf8());
    // The entry is written before connecting; the connecting tick must leave it unchanged rather
    // than write the program's path.
    QVERIFY(autostart::write(existing));
    w.frm->connectTick();
    QVERIFY(w.frm->Timer_scad.isActive());
    QCOMPARE(autostart::value(), std::optional<QString>(existing));
}

// A laptop started before its network gave it an address: no connection
// under an empty key, which would make it nobody (its own deadlines never
// ringing, its seen marks shared with every workstation in that state). The
// tooltip says why; it keeps trying, and connects once the address comes.
void TestConnectTick::waitsForAnAddress()
{
    const test::TempDatabase db;
    // A deadline for key only, far in the future, used below to prove that the list opened under
    // key once the address comes.
    db.exec({QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('12/20/2099', '09.00', 'Mia', '10.0.0.7')")});
    Workstation w((db.file() + QLatin1Char('\n')).toUtf8());
    w.address.clear();
    // Thirty ticks, more than the twenty after which givesUp shows its box, yet no box appears and
    // the same tooltip is kept at each one.
    for (int attempt = 0; attempt < 30; ++attempt) {
        w.frm->connectTick();
        QVERIFY(!w.dm.connected());
        QVERIFY(w.frm->timer_connetti.isActive());
        QCOMPARE(w.frm->icona->toolTip(),
                 QStringLiteral("Velmora - Questo computer non ha ancora un indirizzo di rete: nuovo tentativo in corso..."));
    }
    QCOMPARE(w.frm->icona->contextMenu(), w.frm->pop_menu);

    w.address = key;
    w.frm->connectTick();
    QVERIFY(w.dm.connected());
    QCOMPARE(w.dm.pc, key);
    QVERIFY(!w.frm->timer_connetti.isActive());
    QCOMPARE(w.frm->icona->toolTip(), QStringLiteral("Velmora - Gestione scadenze"));
    // Finding "Mia" shows that the timer's list was opened with the pc filter set to key.
    QVERIFY(w.dm.t_sca_timer.locate(QStringLiteral("scadenza"), {QStringLiteral("Mia")}, false));
    QCOMPARE(w.dm.t_sms.sql(), QStringLiteral("select * from messaggi WHERE pc='10.0.0.7'"));
    VERIFY_DIALOGS_DONE(w.dialogs);
}

// The address changes while connected (the laptop moved to another
// network): the key is read again, the connection is made anew under it,
// and the lists show the deadlines of the new key.
void TestConnectTick::followsANewAddress()
{
    const test::TempDatabase db;
    db.exec({QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('12/20/2099', '09.00', 'Di prima', '10.0.0.7')"),
             QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('12/20/2099', '10.00', 'Di adesso', '10.0.0.9')"),
             QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('12/20/2099', '11.00', 'Di tutti', 'tutti')"),
             QStringLiteral("INSERT INTO client(utente, pc) VALUES('Rossi Maria', '10.0.0.9')")});
    Workstation w((db.file() + QLatin1Char('\n')).toUtf8());
    w.frm->connectTick();
    QVERIFY(w.dm.connected());
    w.trigger("v_scad");
    auto texts = [](const fb::ResultSet &set) {
        QStringList out;
        for (int r = 0; r < set.rowCount(); ++r)
            out << set.value(r, set.columnIndex(QStringLiteral("scadenza"))).toString();
        return out;
    };
    // Under key the editor's list holds this pc's deadline and the one for 'tutti', ordered by
    // time.
    QCOMPARE(texts(w.dm.t_sca), (QStringList{"Di prima", "Di tutti"}));

    // Nothing changed: the round trip alone.
    w.frm->watchTick();
    QVERIFY(w.dm.connected());
    QCOMPARE(w.dm.pc, key);

    w.address = QStringLiteral("10.0.0.9");
    // watchTick notices the new address; up to three connect ticks then reconnect under it.
    w.frm->watchTick();
    for (int attempt = 0; attempt < 3 && !w.dm.connected(); ++attempt)
        w.frm->connectTick();
    QVERIFY(w.dm.connected());
    QCOMPARE(w.dm.pc, QStringLiteral("10.0.0.9"));
    // Both the editor's list and the timer's list are reopened under the new key.
    QCOMPARE(texts(w.dm.t_sca), (QStringList{"Di adesso", "Di tutti"}));
    QCOMPARE(texts(w.dm.t_sca_timer), (QStringList{"Di adesso", "Di tutti"}));
    QCOMPARE(w.dm.t_sms.sql(), QStringLiteral("select * from messaggi WHERE pc='10.0.0.9'"));
    QCOMPARE(w.frm->workstationUser(), QStringLiteral("Rossi Maria"));
    VERIFY_DIALOGS_DONE(w.dialogs);
}

QTEST_MAIN(TestConnectTick)
#include "test_app_connect.moc"
