// An office server that lets in only the office: velmora-server-setup on a
// scratch root against a server of the test's own (SYSDBA's password not the
// published one, wire encryption required), then the program logging in as
// the office's user, asking once for its password where no credentials file
// is, and warning of a server still open to the old login.
#include "MainWindow.h"
#include "OfficeServer.h"
#include "app/Fmenu.h"
#include "db/Fdm.h"
#include "db/Maintenance.h"
#include "db/OfficeLogin.h"
#include "support/PrivateServer.h"
#include "support/ScopedVariable.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDatabase.h"

#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::CredentialsFile;
using velmora::test::deadlineTexts;
using velmora::test::Office;
using velmora::test::ScriptedDialogs;

namespace {

const QString key = QStringLiteral("10.0.0.7");
const QString sysdbaPassword = QStringLiteral("orsobruno");
const QString retrying =
    QStringLiteral("\nIl programma riprova da solo a collegarsi ogni minuto e avvisa quando il collegamento riesce.");

struct Workstation : test::MainWindow {
    explicit Workstation(const Office &office) : MainWindow((office.connection() + QLatin1Char('\n')).toUtf8(), key) {}
    QLabel *openWarning() const { return frm->StatusBar1->findChild<QLabel *>(QStringLiteral("lbl_server_aperto")); }
};

} // namespace

class TestOffice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
    }

    // The setup command's files and its hand-over; then every piece of
    // work the program does, as the office's user.
    void setUpAndWork()
    {
        Office office(sysdbaPassword);
        QFile sysdba(office.sysdbaFile);
        QVERIFY(sysdba.open(QIODevice::WriteOnly));
        sysdba.write(("ISC_USER=SYSDBA\nISC_PASSWORD=\"" + sysdbaPassword + "\"\n").toUtf8());
        sysdba.close();
        QVERIFY(office.server.start());
        QVERIFY2(office.setUp(), qPrintable(office.output));

        QCOMPARE(QFile::permissions(office.credentials),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                     | QFileDevice::ReadGroup);
        const auto login = office::readFile(office.credentials);
        QVERIFY(login);
        QCOMPARE(login->user, QStringLiteral("VELMORA"));
        QVERIFY(login->password.size() >= 20);
        // The folders it made: the group's, set-group, nothing for others.
        struct stat backup {};
        QVERIFY(::stat(QFile::encodeName(office.root + QStringLiteral("/Velmora/Backup")).constData(), &backup) == 0);
        QCOMPARE(backup.st_mode & 07777, mode_t(02770));
        QCOMPARE(backup.st_gid, ::getgid());
        const QByteArray conf = test::readAll(office.firebirdConf);
        QVERIFY2(conf.contains("\nWireCrypt = Required\n") && conf.startsWith("RemoteBindAddress = \n"), conf);
        QVERIFY(!office::accepts(office.connection(), office::publishedLogin()));
        QVERIFY(office::accepts(office.connection(), *login));

        // Again: nothing that works changes.
        const QByteArray first = test::readAll(office.credentials);
        QVERIFY2(office.setUp(), qPrintable(office.output));
        QCOMPARE(test::readAll(office.credentials), first);

        const CredentialsFile file(office.credentials);
        {
            Workstation w(office);
            w.frm->connectTick();
            QVERIFY2(w.dm.connected(), qPrintable(w.dialogs.texts().join(u'\n')));
            QVERIFY(w.dm.throughServer());
            QVERIFY(!w.openWarning());
            QCOMPARE(deadlineTexts(w.dm), QStringList{QStringLiteral("Consegna registri")});
            w.dm.run(QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) "
                                    "VALUES ('12/11/2026', '09.00', 'Scrutini', 'tutti')"));
            // A row held against the other workstations.
            QVERIFY(w.dm.blocca(QStringLiteral("UPDATE scadenze SET id=id WHERE ID="), 1));
            QVERIFY(w.dm.holds(QStringLiteral("UPDATE scadenze SET id=id WHERE ID="), 1));
            w.dm.sblocca(QStringLiteral("1"));

            const QString copy = office.dir.filePath(QStringLiteral("srv/Velmora/Backup/10-12-2026.copia"));
            QVERIFY(maintenance::copy(w.dm, office.database, copy, test::directRunner()));
            w.dm.run(QStringLiteral("DELETE FROM scadenze"));
            w.dm.disconnect();
            QVERIFY(maintenance::restore(w.dm, copy, office.database, test::directRunner()));
            w.dm.connect();
            QCOMPARE(deadlineTexts(w.dm), (QStringList{QStringLiteral("Consegna registri"), QStringLiteral("Scrutini")}));
            VERIFY_DIALOGS_DONE(w.dialogs);
        }

        // A new password: the old one no longer opens the database.
        QVERIFY2(office.setUp({QStringLiteral("--new-password")}), qPrintable(office.output));
        QVERIFY(office::readFile(office.credentials)->password != login->password);
        QVERIFY(!office::accepts(office.connection(), *login));
    }

    // No credentials file on this workstation: the office's password is
    // asked, a wrong one is said in Italian, the right one is kept in the
    // user's own file, which nobody else reads.
    void asksOnce()
    {
        Office office(sysdbaPassword);
        QVERIFY(office.server.start());
        QFile sysdba(office.sysdbaFile);
        QVERIFY(sysdba.open(QIODevice::WriteOnly));
        sysdba.write(("ISC_PASSWORD=" + sysdbaPassword + "\n").toUtf8());
        sysdba.close();
        QVERIFY2(office.setUp(), qPrintable(office.output));
        const QString password = office.officePassword();

        // The office's file is out of reach here: under a plain file.
        const QString blocked = office.dir.filePath(QStringLiteral("a file"));
        QFile(blocked).open(QIODevice::WriteOnly);
        const CredentialsFile file(blocked + QStringLiteral("/ufficio.conf"));
        Workstation w(office);
        w.dialogs.input(QStringLiteral("sbagliata")).ok().input(password);
        w.frm->connectTick();
        QVERIFY(!w.dm.connected());
        QVERIFY(w.frm->timer_connetti.isActive());
        const QString passwordBox = QStringLiteral("password: ") + office::passwordTitle() + u'\n' + office::passwordPrompt();
        QCOMPARE(w.dialogs.texts(), (QStringList{passwordBox, QStringLiteral("warning: ") + office::wrongPassword(),
                                                 passwordBox}));
        QCOMPARE(office::wrongPassword(),
                 QStringLiteral("Password dell'ufficio non corretta: il server non l'ha accettata.\n"
                                "Digitarla di nuovo rispettando maiuscole e minuscole, come la mostra sul server il "
                                "comando sudo grep ISC_PASSWORD %1/ufficio.conf, oppure copiare su questa postazione il "
                                "file %1/ufficio.conf del server.")
                     .arg(blocked));
        QCOMPARE(office::passwordPrompt(),
                 QStringLiteral("Il server chiede la password dell'ufficio per Velmora.\n"
                                "Digitare la password dell'ufficio: sul server la mostra il comando\n"
                                "sudo grep ISC_PASSWORD %1/ufficio.conf")
                     .arg(blocked));
        const QString own = office::userFile();
        QVERIFY(own.startsWith(w.root.configHome()));
        QCOMPARE(QFile::permissions(own),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(office::readFile(own)->password, password);

        w.frm->connectTick();
        QVERIFY(w.dm.connected());
        QVERIFY(!w.openWarning());
        VERIFY_DIALOGS_DONE(w.dialogs);

        // The office's password changed on the server: asked again.
        w.dm.disconnect();
        QVERIFY2(office.setUp({QStringLiteral("--new-password")}), qPrintable(office.output));
        w.dialogs.input(office.officePassword());
        w.frm->connectTick();
        QCOMPARE(w.dialogs.texts().constLast(), passwordBox);
        QCOMPARE(office::readFile(own)->password, office.officePassword());
        w.frm->connectTick();
        QVERIFY(w.dm.connected());
        VERIFY_DIALOGS_DONE(w.dialogs);
    }

    // No password given, or a stored one the server refuses: the box says
    // what to do, and the workstation goes on trying once a minute.
    void refused_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("password box cancelled") << false;
        QTest::newRow("office file with an old password") << true;
    }
    void refused()
    {
        QFETCH(bool, stored);
        Office office(sysdbaPassword);
        QVERIFY(office.server.start());
        QTemporaryDir etc;
        const QString file = etc.filePath(QStringLiteral("ufficio.conf"));
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        if (stored)
            old.write("ISC_USER=VELMORA\nISC_PASSWORD=vecchia\n");
        old.close();
        const CredentialsFile credentials(file);
        Workstation w(office);
        if (!stored)
            w.dialogs.cancel();
        w.dialogs.ok();
        w.frm->connectTick();
        QVERIFY(!w.dm.connected());
        const QString text = stored ? office::refused(office::Source::SystemFile) : office::noPasswordGiven();
        QCOMPARE(w.dialogs.shown().constLast().kind, QStringLiteral("error"));
        QCOMPARE(w.dialogs.shown().constLast().text, text + retrying);
        QVERIFY(!text.contains(QStringLiteral("vecchia")));
        QVERIFY(w.frm->timer_connetti.isActive());
        VERIFY_DIALOGS_DONE(w.dialogs);
    }

    // An office that still runs its server with the old login keeps
    // working, and is told, once, how to close it.
    void warnsOfOpenServer()
    {
        Office office(office::publishedLogin().password);
        QVERIFY(office.server.start());
        QTemporaryDir etc;
        const CredentialsFile none(etc.filePath(QStringLiteral("ufficio.conf")));
        Workstation w(office);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(office::openServerWarning()));
        w.frm->connectTick();
        QVERIFY(w.dm.connected());
        QLabel *label = w.openWarning();
        QVERIFY(label);
        QVERIFY(label->isVisibleTo(w.frm.operator->()));
        QCOMPARE(label->text(), QStringLiteral("Server non protetto: eseguire sudo velmora-server-setup"));
        QCOMPARE(label->toolTip(),
                 QStringLiteral("Attenzione: il server accetta ancora SYSDBA con la password pubblicata, chiunque in "
                                "rete può leggere e cambiare il database. Sul server eseguire: sudo velmora-server-setup"));
        QCOMPARE(deadlineTexts(w.dm), QStringList{QStringLiteral("Consegna registri")});
        VERIFY_DIALOGS_DONE(w.dialogs);
        w.dm.disconnect();

        // The setup command closes it: SYSDBA gets a password of its own.
        QVERIFY2(office.setUp(), qPrintable(office.output));
        QVERIFY(!office::accepts(office.connection(), office::publishedLogin()));
        const auto sysdba = office::readFile(office.sysdbaFile);
        QVERIFY(sysdba && sysdba->password.size() >= 20);
        QVERIFY(office::accepts(office.connection(), *sysdba));
        QCOMPARE(QFile::permissions(office.sysdbaFile), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                             | QFileDevice::ReadUser | QFileDevice::WriteUser);
        const CredentialsFile file(office.credentials);
        Workstation closed(office);
        closed.frm->connectTick();
        QVERIFY(closed.dm.connected());
        QVERIFY(!closed.openWarning());
        VERIFY_DIALOGS_DONE(closed.dialogs);
    }

    // One workstation with no server: the engine inside the program opens the
    // file whatever the password, as it always did, and warns of nothing.
    void embeddedAsBefore()
    {
        const test::TempDatabase db;
        QTemporaryDir etc;
        const CredentialsFile none(etc.filePath(QStringLiteral("ufficio.conf")));
        test::PrivateServer nobody;   // its port, with no server on it
        test::MainWindow w((nobody.host() + QLatin1Char(':') + db.file() + QLatin1Char('\n')).toUtf8(), key);
        w.frm->connectTick();
        QVERIFY(w.dm.connected());
        QVERIFY(!w.dm.throughServer());
        QVERIFY(!w.frm->StatusBar1->findChild<QLabel *>(QStringLiteral("lbl_server_aperto")));
        VERIFY_DIALOGS_DONE(w.dialogs);
    }
};

QTEST_MAIN(TestOffice)
#include "test_app_office.moc"
