// The copies as an office lives them, through the main window: the daily
// copy and the copy made by hand side by side, the services only where the
// database lives, a restore the engine left shut down, a clock set wrong and
// corrected, a failed daily copy that people see, and the number of copies
// kept lowered. Through the engine inside the client and through a server of
// the test's own.
#include "MimeDecode.h"
#include "Script.h"
#include "ServerWorkstation.h"
#include "alarms/SettingsPage.h"
#include "app/DailyCopyTimer.h"
#include "db/DailyCopy.h"
#include "db/Setup.h"
#include "db/Sql.h"
#include "db/WorkFile.h"
#include "support/IndexTrap.h"
#include "support/PrivateServer.h"
#include "support/SettableClock.h"
#include "support/SmtpServer.h"
#include "support/TcpProxy.h"
#include "widgets/PopupNotice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QtTest>

#include <memory>

using namespace velmora;
using velmora::test::ServerWorkstation;
using velmora::test::copiesIn;
using velmora::test::dailyMinute;

namespace {

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString backup(const QString &name)
{
    return setup::backupFolder() + QLatin1Char('/') + name;
}

QDateTime at(int day, const QString &time)
{
    return QDateTime(QDate(2024, 12, day), QTime::fromString(time, QStringLiteral("hh.mm")));
}

QString giornaliera(int day, const QString &more = {})
{
    return QStringLiteral("%1-12-2024-giornaliera%2.copia").arg(day, 2, 10, QLatin1Char('0')).arg(more);
}

// The workstation of a row: through the engine inside the client, or
// through a server of the test's own that makes the copies.
struct Station {
    Station()
    {
        QFETCH(bool, throughServer);
        if (throughServer) {
            server = std::make_unique<test::PrivateServer>();
            QVERIFY(server->start());
        }
        w.emplace(server ? server->host() : QString());
    }
    std::unique_ptr<test::PrivateServer> server;
    std::optional<ServerWorkstation> w;
};

void addThroughServer()
{
    QTest::addColumn<bool>("throughServer");
}

// The folder of the copies made unusable while it lives (a file in its
// place); the copies come back after.
class BlockedBackup {
public:
    BlockedBackup()
    {
        QVERIFY(QDir().rename(setup::backupFolder(), aside()));
        QFile blocker(setup::backupFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    ~BlockedBackup()
    {
        QFile::remove(setup::backupFolder());
        QDir().rename(aside(), setup::backupFolder());
    }
    BlockedBackup(const BlockedBackup &) = delete;
    BlockedBackup &operator=(const BlockedBackup &) = delete;

private:
    static QString aside() { return setup::backupFolder() + QStringLiteral(".via"); }
};

SettingsPage &settingsPage(ServerWorkstation &w)
{
    w.trigger("ConfigurainvioEmail1");
    return *w.frm->findChild<SettingsPage *>();
}

const QString copyQuestion = QStringLiteral("question: Avviare la copia del database?");
const QString copyDone = QStringLiteral("information: Copia effettuata!");

} // namespace

class TestCopies : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void handAndDailyApart_data();
    void handAndDailyApart();
    void servicesOnlyOnTheServer();
    void shutDownCopy_data();
    void shutDownCopy();
    void clockAheadAndBack();
    void failureSeen();
    void restoreRefusedFirst_data();
    void restoreRefusedFirst();
    void loweringTheCopiesKept();
};

void TestCopies::handAndDailyApart_data()
{
    addThroughServer();
    QTest::addColumn<bool>("handFirst");
    QTest::newRow("by hand, then the daily copy") << false << true;
    QTest::newRow("the daily copy, then by hand") << false << false;
    QTest::newRow("by hand, then the daily copy, through a server") << true << true;
    QTest::newRow("the daily copy, then by hand, through a server") << true << false;
}

// A copy made by hand and the daily copy of the same day are two files:
// neither replaces the other, the daily copies kept never count the copy by
// hand, and the restore's dialog lists both.
void TestCopies::handAndDailyApart()
{
    QFETCH(bool, handFirst);
    Station s;
    ServerWorkstation &w = *s.w;
    test::SettableClock clock(at(9, QStringLiteral("11.00")));
    w.dm.run(dailyCopy::saveStatement({QTime(13, 0), 1}));
    w.insert(QStringLiteral("09/02/2024"), QStringLiteral("Collegio"));
    const QString hand = backup(QStringLiteral("09-12-2024.copia"));
    const QString daily = backup(giornaliera(9));
    const auto byHand = [&] {
        test::script(w.dialogs, {"yes", "ok"});
        w.trigger("Copia1");
        VERIFY_DIALOGS_DONE(w.dialogs);
        QCOMPARE(w.dialogs.texts().mid(w.dialogs.texts().size() - 2), (QStringList{copyQuestion, copyDone}));
    };
    if (handFirst) {
        byHand();
        const QByteArray handMade = contents(hand);
        // The morning's purge by mistake: the copy by hand must survive it.
        w.dm.run(QStringLiteral("DELETE FROM scadenze"));
        QVERIFY(dailyMinute(*w.frm, at(9, QStringLiteral("13.00"))));
        QCOMPARE(contents(hand), handMade);
    } else {
        clock.set(at(9, QStringLiteral("13.00")));
        QVERIFY(dailyMinute(*w.frm, at(9, QStringLiteral("13.00"))));
        const QByteArray checked = contents(daily);
        w.insert(QStringLiteral("10/02/2024"), QStringLiteral("Scrutini"));
        clock.set(at(9, QStringLiteral("15.00")));
        byHand();
        QCOMPARE(contents(daily), checked);
        QVERIFY(!dailyMinute(*w.frm, at(9, QStringLiteral("16.00"))));
    }
    QCOMPARE(copiesIn(setup::backupFolder()), (QStringList{giornaliera(9), QStringLiteral("09-12-2024.copia")}));
    // One daily copy kept: the next one retires the day before's, never
    // the copy by hand.
    const QByteArray handMade = contents(hand);
    QVERIFY(dailyMinute(*w.frm, at(10, QStringLiteral("13.00"))));
    QCOMPARE(copiesIn(setup::backupFolder()), (QStringList{QStringLiteral("09-12-2024.copia"), giornaliera(10)}));
    QCOMPARE(contents(hand), handMade);
    const QStringList listed = QDir(w.frm->od_copia.folder)
                                   .entryList({QStringLiteral("*.copia")}, QDir::Files, QDir::Name);
    QCOMPARE(w.frm->od_copia.filter, QStringLiteral("File di copia (*.copia)"));
    QCOMPARE(listed, (QStringList{QStringLiteral("09-12-2024.copia"), giornaliera(10)}));
}

// A workstation that once held a database of its own (a former server)
// now works on the server's: its daily copy makes nothing there, and the
// entries of "Servizi" say where they are used; nothing is written on the
// server, nothing is deleted.
void TestCopies::servicesOnlyOnTheServer()
{
    test::PrivateServer server;
    QVERIFY(server.start());
    // The server is another computer for the program: it is reached by an
    // address that is neither this workstation's key nor the loopback.
    test::TcpProxy proxy(server.port());
    const QString host = QLatin1String(test::listenHost);
    ServerWorkstation w(QStringLiteral("%1/%2").arg(host).arg(proxy.port()));
    w.insert(QStringLiteral("09/02/2024"), QStringLiteral("Collegio"));
    const QStringList before = w.rows();
    w.dm.run(dailyCopy::saveStatement({QTime(13, 0), 14}));
    QVERIFY(!dailyMinute(*w.frm, at(9, QStringLiteral("13.00"))));
    const QString elsewhere = QStringLiteral("warning: Questa funzione si usa sulla postazione server (\"%1\"), quella "
                                             "che contiene il database: questa postazione vi è soltanto collegata.")
                                  .arg(host);
    for (const char *entry : {"Copia1", "Ripristino1", "Eliminatuttelescadenze1",
                              "Eliminascadenzechecontengonolaparola1"}) {
        const qsizetype told = w.dialogs.shown().size();
        test::script(w.dialogs, {"ok"});
        w.trigger(entry);
        VERIFY_DIALOGS_DONE(w.dialogs);
        QCOMPARE(w.dialogs.texts().mid(told), QStringList{elsewhere});
    }
    QCOMPARE(w.rows(), before);
    QCOMPARE(QDir(setup::backupFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    QCOMPARE(QDir(QFileInfo(setup::databaseFile()).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QFileInfo(setup::databaseFile()).fileName()});
    // The daily copy's settings are kept where the copies are.
    SettingsPage &page = settingsPage(w);
    QVERIFY(!page.edt_ora_copia->isEnabled());
    QVERIFY(!page.edt_copie_tenute->isEnabled());
    QVERIFY(!page.bbt_salva_copia->isEnabled());
    QCOMPARE(page.lbl_ultima_copia->text(),
             QStringLiteral("Le copie giornaliere si fanno sulla postazione server (\"%1\"): lì si impostano e si "
                            "controllano.")
                 .arg(host));
}

void TestCopies::shutDownCopy_data()
{
    addThroughServer();
    QTest::newRow("engine inside the client") << false;
    QTest::newRow("through a server") << true;
}

// A copy whose unique index cannot be activated again: the engine restores
// it to its closing line but leaves it shut down. The restore refuses it
// before the swap and the database stays as it was, online; a daily copy of
// such a database is not kept.
void TestCopies::shutDownCopy()
{
    Station s;
    ServerWorkstation &w = *s.w;
    test::SettableClock clock(at(9, QStringLiteral("11.00")));
    test::setIndexTrap(w.dm);
    test::script(w.dialogs, {"yes", "ok"});
    w.trigger("Copia1");
    w.insert(QStringLiteral("10/02/2024"), QStringLiteral("Dopo la copia"));
    const QStringList before = w.rows();

    test::script(w.dialogs, {"yes", "yes"});
    w.dialogs.file(backup(QStringLiteral("09-12-2024.copia")));
    test::script(w.dialogs, {"ok"});
    w.trigger("Ripristino1");
    VERIFY_DIALOGS_DONE(w.dialogs);
    QCOMPARE(w.dialogs.texts().last(),
             QStringLiteral("error: Ripristino non effettuato!\n"
                            "gbak: ERROR:attempt to store duplicate value (visible to active transactions) in unique "
                            "index \"PROVA_SOLO_QUI\"\n"
                            "gbak: ERROR:    Problematic key value is (<expression> = 0)\n"
                            "Il servizio ha segnalato degli errori: l'operazione non è riuscita."));
    QVERIFY(!w.frm->programEnded());
    QVERIFY(w.dm.connected());
    QCOMPARE(w.rows(), before);
    fb::ResultSet online;
    w.dm.open(online, QStringLiteral("select mon$shutdown_mode from mon$database"));
    QCOMPARE(online.value(0, 0).toLongLong(), 0);
    online.close();
    QCOMPARE(WorkFile::in(QFileInfo(setup::databaseFile()).absolutePath()), QStringList());

    w.dm.run(dailyCopy::saveStatement({QTime(13, 0), 14}));
    QVERIFY(dailyMinute(*w.frm, at(9, QStringLiteral("13.00"))));
    QVERIFY2(w.frm->lbl_copia_giornaliera->toolTip().startsWith(
                 QStringLiteral("Copia giornaliera del database del 09/12/2024 13.00 non riuscita.\nLa copia appena "
                                "fatta non si lascia ripristinare, perciò non è stata tenuta.\n")),
             qPrintable(w.frm->lbl_copia_giornaliera->toolTip()));
    QCOMPARE(copiesIn(setup::backupFolder()), QStringList{QStringLiteral("09-12-2024.copia")});
    QCOMPARE(WorkFile::in(setup::backupFolder()), QStringList());
    QCOMPARE(WorkFile::in(QFileInfo(setup::databaseFile()).absolutePath()), QStringList());
}

// Three copies kept. The clock runs three days ahead for three days, and a
// copy fails on the last of them; then it is set right. The copies go in
// the order they were made, never by the date in their names; the failure
// dated ahead does not hold back the next copy; each day has its copy
// again, without taking the place of the copy made under the same date
// while the clock was ahead.
void TestCopies::clockAheadAndBack()
{
    ServerWorkstation w;
    w.dm.run(dailyCopy::saveStatement({QTime(13, 0), 3}));
    const QString noon = QStringLiteral("13.00");
    for (int day = 1; day <= 3; ++day)
        QVERIFY(dailyMinute(*w.frm, at(day, noon)));
    // The 4th and the 5th, the clock three days ahead.
    QVERIFY(dailyMinute(*w.frm, at(7, noon)));
    QVERIFY(dailyMinute(*w.frm, at(8, noon)));
    QCOMPARE(copiesIn(setup::backupFolder()), (QStringList{giornaliera(3), giornaliera(7), giornaliera(8)}));
    {
        const BlockedBackup blocked;
        w.frm->dailyCopy()->minute(at(9, noon));
        QVERIFY(!w.frm->dailyCopy()->running());
    }
    // The 6th, the clock set right in the afternoon.
    QVERIFY(dailyMinute(*w.frm, at(6, QStringLiteral("14.00"))));
    QCOMPARE(copiesIn(setup::backupFolder()), (QStringList{giornaliera(6), giornaliera(7), giornaliera(8)}));
    QVERIFY(dailyMinute(*w.frm, at(7, noon)));
    QCOMPARE(copiesIn(setup::backupFolder()),
             (QStringList{giornaliera(6), giornaliera(7, QStringLiteral("-2")), giornaliera(8)}));
    QVERIFY(!dailyMinute(*w.frm, at(7, QStringLiteral("18.00"))));
    QVERIFY(dailyMinute(*w.frm, at(8, noon)));
    QVERIFY(dailyMinute(*w.frm, at(9, noon)));
    QCOMPARE(copiesIn(setup::backupFolder()),
             (QStringList{giornaliera(7, QStringLiteral("-2")), giornaliera(8, QStringLiteral("-2")), giornaliera(9)}));
    QVERIFY(!w.frm->lbl_copia_giornaliera->isVisibleTo(&*w.frm));
}

// A daily copy that fails is seen: the tray icon's tooltip says it with the
// last good copy, the notice rises once a day, a mail goes to the
// institution's address, the next attempt shown is the one that comes; the
// settings page shows the last good copy, its size and its check.
void TestCopies::failureSeen()
{
    test::SmtpServer smtp;
    ServerWorkstation w;
    const test::SmtpServerSetup account = smtp.setup();
    w.dm.run(QStringLiteral("UPDATE parametri SET smtp='127.0.0.1', porta_smtp='%1', user_name='%2', pw='%3', "
                            "mail_mitt='segreteria@scuola.example.it', nome_mitt='Segreteria', invio_in_chiaro='S'")
                 .arg(smtp.port())
                 .arg(testo_sql(account.user), testo_sql(account.password)));
    w.dm.run(QStringLiteral("UPDATE ente SET mail='preside@scuola.example.it'"));
    w.dm.run(dailyCopy::saveStatement({QTime(13, 0), 14}));
    const QString connected = QStringLiteral("Velmora - Gestione scadenze");
    QCOMPARE(w.frm->icona->toolTip(), connected);
    QVERIFY(dailyMinute(*w.frm, at(8, QStringLiteral("13.00"))));
    QCOMPARE(w.frm->icona->toolTip(), connected + QStringLiteral("\nUltima copia giornaliera: 08/12/2024 13.00"));

    auto *notice = w.frm->findChild<PopupNotice *>(QStringLiteral("HTMLPopup1"));
    QString why;
    {
        const BlockedBackup blocked;
        // Started late in the evening: the next attempt is the next day's.
        w.frm->dailyCopy()->minute(at(9, QStringLiteral("23.30")));
        QVERIFY(!w.frm->dailyCopy()->running());
        why = w.frm->lbl_copia_giornaliera->toolTip().section(QLatin1Char('\n'), 1);
        QVERIFY2(why.startsWith(QStringLiteral("Impossibile creare la cartella")), qPrintable(why));
        QCOMPARE(w.frm->lbl_copia_giornaliera->text(),
                 QStringLiteral("Copia giornaliera non riuscita: nuovo tentativo il 10/12/2024 alle 13.00"));
        QCOMPARE(w.frm->icona->toolTip(),
                 connected + QStringLiteral("\nCopia giornaliera non riuscita: nuovo tentativo il 10/12/2024 alle "
                                            "13.00\nUltima copia buona: 08/12/2024 13.00"));
        const QString told = QStringLiteral("La copia giornaliera del database del 09/12/2024 23.30 non è riuscita: "
                                            "nuovo tentativo il 10/12/2024 alle 13.00. Ultima copia buona: "
                                            "08/12/2024 13.00.\n")
                             + why;
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), PopupNotice::withClose(told.toHtmlEscaped().replace(QLatin1Char('\n'),
                                                                                      QStringLiteral("<BR>"))));
        QTRY_COMPARE_WITH_TIMEOUT(smtp.messages().size(), 1, 30000);
        const test::ReceivedMail mail = smtp.messages().first();
        QCOMPARE(mail.to, QStringList{QStringLiteral("preside@scuola.example.it")});
        const test::DecodedMail decoded = test::decodeMail(mail.raw);
        QCOMPARE(decoded.field("Subject"), QStringLiteral("Velmora: copia giornaliera del database non riuscita"));
        QCOMPARE(decoded.bodyLines.join(QLatin1Char('\n')), told);

        notice->hide();
        QVERIFY(!dailyMinute(*w.frm, at(10, QStringLiteral("00.30"))));
        // The next day's failure is told again; another the same day is not.
        w.frm->dailyCopy()->minute(at(10, QStringLiteral("13.00")));
        QVERIFY(notice->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(smtp.messages().size(), 2, 30000);
        QCOMPARE(w.frm->lbl_copia_giornaliera->text(),
                 QStringLiteral("Copia giornaliera non riuscita: nuovo tentativo alle 14.00"));
        notice->hide();
        w.frm->dailyCopy()->minute(at(10, QStringLiteral("14.00")));
        QVERIFY(!notice->isVisible());
    }
    QVERIFY(dailyMinute(*w.frm, at(10, QStringLiteral("15.00"))));
    QCOMPARE(smtp.messages().size(), 2);
    QCOMPARE(w.frm->icona->toolTip(), connected + QStringLiteral("\nUltima copia giornaliera: 10/12/2024 15.00"));
    QVERIFY(!w.frm->lbl_copia_giornaliera->isVisibleTo(&*w.frm));

    // What the check read: every table of the database and its rows.
    fb::ResultSet tables;
    w.dm.open(tables, QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                     "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null"));
    qint64 rows = 0;
    for (int t = 0; t < tables.rowCount(); ++t) {
        fb::ResultSet count;
        w.dm.open(count, QStringLiteral("select count(*) from \"%1\"").arg(tables.value(t, 0).toString()));
        rows += count.value(0, 0).toLongLong();
    }
    const QString size = QLocale(QLocale::Italian).formattedDataSize(QFileInfo(backup(giornaliera(10))).size(), 1,
                                                                       QLocale::DataSizeTraditionalFormat);
    SettingsPage &page = settingsPage(w);
    QVERIFY(page.bbt_salva_copia->isEnabled());
    QCOMPARE(page.lbl_ultima_copia->text(),
             QStringLiteral("Ultima copia giornaliera: %1 del 10/12/2024 15.00, %2; controllo: in linea, %3 tabelle, "
                            "%4 righe")
                 .arg(giornaliera(10), size)
                 .arg(tables.rowCount())
                 .arg(rows));
}

void TestCopies::restoreRefusedFirst_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("restore") << "Ripristino1";
    QTest::newRow("copy") << "Copia1";
}

// While the daily copy runs, the restore and the copy by hand are refused
// before anything is asked, saying so and since when.
void TestCopies::restoreRefusedFirst()
{
    QFETCH(QString, entry);
    ServerWorkstation w;
    w.dm.run(dailyCopy::saveStatement({QTime(13, 0), 14}));
    DailyCopyTimer &daily = *w.frm->dailyCopy();
    QSignalSpy ended(&daily, &DailyCopyTimer::ended);
    daily.minute(at(9, QStringLiteral("13.02")));
    QVERIFY(daily.running());
    test::script(w.dialogs, {"ok"});
    w.trigger(entry.toLatin1().constData());
    VERIFY_DIALOGS_DONE(w.dialogs);
    QCOMPARE(w.dialogs.texts(), QStringList{QStringLiteral("warning: È già in corso la copia giornaliera automatica "
                                                           "del database, iniziata alle 13.02: attendere che finisca, "
                                                           "poi riprovare.")});
    QVERIFY(ended.wait(60000));
    QVERIFY(!w.frm->programEnded());
    QCOMPARE(copiesIn(setup::backupFolder()), QStringList{giornaliera(9)});
}

// Lowering the copies kept says how many copies will go, and asks; then
// the number of copies falls by at most one at each daily copy, also when
// a lower number comes back with a restored database.
void TestCopies::loweringTheCopiesKept()
{
    ServerWorkstation w;
    w.dm.run(dailyCopy::saveStatement({QTime(13, 0), 14}));
    for (int day = 1; day <= 5; ++day)
        QVERIFY(dailyMinute(*w.frm, at(day, QStringLiteral("13.00"))));
    SettingsPage &page = settingsPage(w);
    QCOMPARE(page.edt_copie_tenute->value(), 14);
    const QString asked = QStringLiteral("question: Le copie giornaliere da tenere passano da 14 a 2: delle 5 copie "
                                         "giornaliere presenti, 3 in più verranno eliminate (le più vecchie), una a "
                                         "ogni nuova copia giornaliera.\nConfermi operazione?");
    page.edt_copie_tenute->setValue(2);
    test::script(w.dialogs, {"no"});
    QTest::mouseClick(page.bbt_salva_copia, Qt::LeftButton);
    VERIFY_DIALOGS_DONE(w.dialogs);
    QCOMPARE(w.dialogs.texts(), QStringList{asked});
    QCOMPARE(dailyCopy::read(w.dm).keep, 14);
    test::script(w.dialogs, {"yes", "ok"});
    QTest::mouseClick(page.bbt_salva_copia, Qt::LeftButton);
    VERIFY_DIALOGS_DONE(w.dialogs);
    QCOMPARE(w.dialogs.texts().mid(1),
             (QStringList{asked, QStringLiteral("information: Dati memorizzati correttamente!")}));
    QCOMPARE(dailyCopy::read(w.dm).keep, 2);

    QVERIFY(dailyMinute(*w.frm, at(6, QStringLiteral("13.00"))));
    QCOMPARE(copiesIn(setup::backupFolder()), (QStringList{giornaliera(3), giornaliera(4), giornaliera(5), giornaliera(6)}));
    QVERIFY(dailyMinute(*w.frm, at(7, QStringLiteral("13.00"))));
    QCOMPARE(copiesIn(setup::backupFolder()), (QStringList{giornaliera(5), giornaliera(6), giornaliera(7)}));
    // A restored database brings back its own, lower number.
    w.dm.run(dailyCopy::saveStatement({QTime(13, 0), 1}));
    QVERIFY(dailyMinute(*w.frm, at(8, QStringLiteral("13.00"))));
    QCOMPARE(copiesIn(setup::backupFolder()), (QStringList{giornaliera(7), giornaliera(8)}));
    QVERIFY(dailyMinute(*w.frm, at(9, QStringLiteral("13.00"))));
    QCOMPARE(copiesIn(setup::backupFolder()), QStringList{giornaliera(9)});
}

QTEST_MAIN(TestCopies)
#include "test_app_copies.moc"
