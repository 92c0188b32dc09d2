// velmora-server-setup read as an attacker would: a member of the office's
// group, who may write anything in the shared tree (a second system user
// here), and whoever holds the office's password. Each case runs the
// command on a scratch root against a private Firebird server; the cases
// that need a second user, or a server running as firebird, need root.
#include "OfficeServer.h"
#include "db/Fdm.h"
#include "db/Maintenance.h"
#include "support/ScopedVariable.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::Office;

namespace {

const QString sysdbaPassword = QStringLiteral("orsobruno");
const QString officeGroup = QStringLiteral("velmora-prova");
const QString member = QStringLiteral("velmora-socio");
const QString serverUser = QStringLiteral("firebird");
const QString setupCommand = QStringLiteral("velmora-server-setup: ");

bool asRoot()
{
    return ::geteuid() == 0;
}

// Runs a command to its end; its output, both channels, in output.
bool run(const QStringList &line, QString *output = nullptr, const QByteArray &input = {},
         const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(line.first(), line.mid(1));
    p.write(input);
    p.closeWriteChannel();
    const bool ended = p.waitForFinished(120000);
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The office's group with the server's user and a member in it.
bool makeOfficeGroup()
{
    return run({QStringLiteral("groupadd"), QStringLiteral("-f"), officeGroup})
           && (::getpwnam(member.toLocal8Bit().constData())
               || run({QStringLiteral("useradd"), QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                       QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), QStringLiteral("--gid"),
                       officeGroup, member}))
           && run({QStringLiteral("usermod"), QStringLiteral("-a"), QStringLiteral("-G"), officeGroup, serverUser});
}

// A shell script run by the member of the group.
bool asMember(const QString &script)
{
    QString output;
    const bool done = run({QStringLiteral("setpriv"), QStringLiteral("--reuid=") + member,
                           QStringLiteral("--regid=") + officeGroup, QStringLiteral("--clear-groups"), QStringLiteral("--"),
                           QStringLiteral("bash"), QStringLiteral("-c"), script},
                          &output);
    if (!done)
        qWarning("%s", qPrintable(output));
    return done;
}

QString quotedForShell(const QString &word)
{
    return QLatin1Char('\'') + QString(word).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// SQL run by isql-fb as user, on connection when one is given.
bool isql(const QString &connection, const fb::Login &login, const QString &sql, QString *output = nullptr)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), login.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), login.password);
    QStringList line{QStringLiteral("isql-fb"), QStringLiteral("-q"), QStringLiteral("-b")};
    if (!connection.isEmpty())
        line << connection;
    return run(line, output, sql.toUtf8(), env);
}

struct stat statOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// The root as an earlier version of the command left it: every folder of
// the tree open to the group, so that a member could change any of them.
void openTreeAsBefore(const Office &office)
{
    const gid_t gid = ::getgrnam(officeGroup.toLocal8Bit().constData())->gr_gid;
    for (const QString &folder : {QString(), QStringLiteral("/Velmora"), QStringLiteral("/Velmora/Database"),
                                  QStringLiteral("/Velmora/Backup"), QStringLiteral("/Velmora/Sys")}) {
        const QByteArray path = QFile::encodeName(office.root + folder);
        ::mkdir(path.constData(), 0700);
        ::chown(path.constData(), 0, gid);
        ::chmod(path.constData(), 02770);
    }
}

// What lies in the group's folders and belongs to root, the folders of
// the tree themselves left out.
QStringList rootsFiles(const Office &office)
{
    QStringList found;
    const QString velmora = office.root + QStringLiteral("/Velmora");
    QDirIterator it(velmora, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).absolutePath() != velmora && statOf(path).st_uid == 0)
            found << path;
    }
    return found;
}

// A file of root's outside the tree that a link may point to.
struct Victim {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("ld.so.preload"));
    const QByteArray content = "intatto\n";
    Victim()
    {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        f.close();
        ::chmod(QFile::encodeName(file).constData(), 0644);
    }
    bool untouched() const
    {
        const struct stat st = statOf(file);
        return test::readAll(file) == content && (st.st_mode & 07777) == 0644 && st.st_uid == 0 && st.st_gid == 0;
    }
};

// An init script of the office's, given to the command to restart its
// server where systemd does not run.
QString initScript(const Office &office, const QString &body)
{
    const QString init = office.dir.filePath(QStringLiteral("firebird3.0"));
    QFile script(init);
    if (script.open(QIODevice::WriteOnly))
        script.write(QStringLiteral("#!/bin/bash\n%1\n").arg(body).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return init;
}

bool systemdRuns()
{
    return QFileInfo::exists(QStringLiteral("/run/systemd/system"));
}

} // namespace

class TestServerSetup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
    }

    // A member plants links at every name the hand-over of a SYSDBA
    // database used, pointing at a file of root's: the hand-over goes
    // through, the file stays as it was, and root leaves nothing of its
    // own in the group's folders. What earlier hand-overs left beside the
    // database, readable by the whole group, goes into root's own folder.
    void linksPlantedByAMember()
    {
        if (!asRoot() || !makeOfficeGroup())
            QSKIP("needs root, to play a member of the group and the server's user");
        Office office(sysdbaPassword, serverUser, officeGroup);
        office.writeSysdbaFile(("ISC_PASSWORD=" + sysdbaPassword + "\n").toUtf8());
        openTreeAsBefore(office);
        const QString legacy = office.root + QStringLiteral("/Velmora/Database/Velmora.FDB.sysdba-20261101-090000");
        QFile old(legacy);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("il database di prima");
        old.close();
        ::chmod(QFile::encodeName(legacy).constData(), 0660);
        QVERIFY(office.server.start());
        const Victim victim;
        const QString velmora = office.root + QStringLiteral("/Velmora/");
        QVERIFY(asMember(QStringLiteral("for i in $(seq 0 240); do s=$(date -d \"+$i sec\" +%Y%m%d-%H%M%S); "
                                         "ln -s %1 %2Backup/consegna-$s.fbk; ln -s %1 %2Database/Velmora.FDB.sysdba-$s; "
                                         "done; ln -s %1 %2Database/Velmora.FDB.nuovo; "
                                         "ln -s %1 %2Database/Velmora.FDB.sysdba-20261101-080000")
                             .arg(quotedForShell(victim.file), quotedForShell(velmora))));

        QVERIFY2(office.setUp(), qPrintable(office.output));
        QVERIFY(victim.untouched());
        QCOMPARE(rootsFiles(office), QStringList());
        // The database is the office's now, with its rows.
        const auto login = office::readFile(office.credentials);
        QVERIFY(login);
        QString owner;
        QVERIFY(isql(office.connection(), *login,
                     QStringLiteral("SET HEADING OFF;\nSELECT TRIM(rdb$owner_name) || '|' || scadenza FROM rdb$relations, "
                                    "scadenze WHERE rdb$relation_name = 'RDB$DATABASE';\n"),
                     &owner));
        QCOMPARE(owner.trimmed(), QStringLiteral("VELMORA|Consegna registri"));

        // The SYSDBA database is kept as a copy in root's folder, which
        // nobody else may enter; the earlier hand-over's file went there too.
        QCOMPARE(statOf(office.state).st_mode & 07777, mode_t(0700));
        const QStringList kept = QDir(office.state).entryList({QStringLiteral("Velmora-sysdba-*.fbk")});
        QCOMPARE(kept.size(), 1);
        QVERIFY(office.output.contains(setupCommand + QStringLiteral("database consegnato a VELMORA; la copia del "
                                                                     "database di prima resta in ")
                                       + office.state + u'/' + kept.first() + QStringLiteral(", leggibile solo da root")));
        QVERIFY(!QFileInfo::exists(legacy));
        QCOMPARE(test::readAll(office.state + QStringLiteral("/Velmora.FDB.sysdba-20261101-090000")),
                 QByteArray("il database di prima"));
        QVERIFY(office.output.contains(setupCommand + QStringLiteral("il file ") + legacy + QStringLiteral(" è stato spostato in ")
                                       + office.state + QStringLiteral("/Velmora.FDB.sysdba-20261101-090000, leggibile solo da root")));
        // A link of that name is no file of the hand-over: left alone.
        QVERIFY(QFileInfo(velmora + QStringLiteral("Database/Velmora.FDB.sysdba-20261101-080000")).isSymLink());
        // The two levels above the group's folders are root's.
        QCOMPARE(statOf(office.root).st_mode & 07777, mode_t(02750));
        QCOMPARE(statOf(velmora).st_mode & 07777, mode_t(02750));
        QCOMPARE(statOf(velmora + QStringLiteral("Backup")).st_mode & 07777, mode_t(02770));
    }

    // A member put a link in place of a folder of the tree while its parent
    // was open to the group: the command stops before it touches anything,
    // and says what to do.
    void swappedFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("text");
        QTest::newRow("the copies' folder")
            << QStringLiteral("Velmora/Backup")
            << QStringLiteral("%1 non è una cartella (forse un collegamento messo al suo posto): rimuoverlo, poi "
                              "eseguire di nuovo il comando");
        QTest::newRow("the program's folder")
            << QStringLiteral("Velmora")
            << QStringLiteral("la cartella %1 non è quella che velmora-server-setup ha creato (è un collegamento, un "
                              "file o appartiene a un altro utente): controllarla, rimuoverla o spostarla, poi eseguire "
                              "di nuovo il comando");
    }
    void swappedFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, text);
        if (!asRoot() || !makeOfficeGroup())
            QSKIP("needs root, to play a member of the group and the server's user");
        Office office(sysdbaPassword, serverUser, officeGroup);
        office.writeSysdbaFile(("ISC_PASSWORD=" + sysdbaPassword + "\n").toUtf8());
        openTreeAsBefore(office);
        QVERIFY(office.server.start());
        const QTemporaryDir target;   // root's, 0700
        const QString swapped = office.root + u'/' + folder;
        QVERIFY(asMember(QStringLiteral("mv %1 %1.via && ln -s %2 %1").arg(quotedForShell(swapped), quotedForShell(target.path()))));

        QVERIFY(!office.setUp());
        QCOMPARE(office.output.trimmed().split(u'\n').constLast(), setupCommand + text.arg(swapped));
        const struct stat st = statOf(target.path());
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
        QCOMPARE(st.st_gid, gid_t(0));
        QVERIFY(!QFileInfo::exists(office.credentials));
        QCOMPARE(office.sysdbaPassword(), sysdbaPassword);
    }

    // Every program the command starts, traced: no password in any
    // process's arguments, neither SYSDBA's nor the office's, at the first
    // run (SYSDBA's new password, the office's user, the hand-over) nor at a
    // run that gives the office a new password.
    void noPasswordOnACommandLine()
    {
        Office office(sysdbaPassword);
        office.writeSysdbaFile(("ISC_PASSWORD=" + sysdbaPassword + "\n").toUtf8());
        QVERIFY(office.server.start());
        const QString trace = office.dir.filePath(QStringLiteral("execve"));
        const QStringList tracer{QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
                                 QStringLiteral("-e"), QStringLiteral("trace=execve"), QStringLiteral("-s"),
                                 QStringLiteral("100000"), QStringLiteral("-o"), trace};
        QVERIFY2(office.setUp({}, tracer), qPrintable(office.output));
        QByteArray traced = test::readAll(trace);
        const QStringList passwords{office.sysdbaPassword(), office.officePassword()};
        QVERIFY2(office.setUp({QStringLiteral("--new-password")}, tracer), qPrintable(office.output));
        traced += test::readAll(trace);
        QVERIFY(office.officePassword() != passwords.at(1));
        QVERIFY(traced.contains("isql-fb") && traced.contains("gbak") && traced.contains("fbsvcmgr"));
        for (const QString &password : passwords + QStringList{office.officePassword()}) {
            QVERIFY(password.size() >= 20);
            QVERIFY2(!traced.contains(password.toUtf8()), qPrintable(password));
        }
    }

    // The new SYSDBA password is on the disk before the server has it:
    // a failure between setting it and giving its file its name leaves it
    // there, and the next run takes it up.
    void sysdbaPasswordNeverLost()
    {
        Office office(sysdbaPassword);
        office.writeSysdbaFile(("ISC_USER=SYSDBA\nISC_PASSWORD=\"" + sysdbaPassword + "\"\n").toUtf8());
        QVERIFY(office.server.start());
        // An mv that fails where the file would take its name, as a full
        // disk or a Ctrl-C at that moment.
        const QString bin = office.dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        QFile mv(bin + QStringLiteral("/mv"));
        QVERIFY(mv.open(QIODevice::WriteOnly));
        mv.write(QStringLiteral("#!/bin/bash\n[[ \"${@: -1}\" == %1 ]] && exit 1\nexec /bin/mv \"$@\"\n")
                     .arg(quotedForShell(office.sysdbaFile))
                     .toUtf8());
        mv.close();
        mv.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString path = bin + u':' + qEnvironmentVariable("PATH");
        QVERIFY(!office.setUp({}, {QStringLiteral("env"), QStringLiteral("PATH=") + path}));

        const QString pending = office.sysdbaFile + QStringLiteral(".nuovo");
        const auto fresh = office::readFile(pending);
        QVERIFY(fresh && fresh->password.size() >= 20);
        QCOMPARE(fresh->user, QStringLiteral("SYSDBA"));
        QCOMPARE(office.sysdbaPassword(), sysdbaPassword);
        QVERIFY(office::accepts(office.connection(), *fresh));
        QVERIFY(!office::accepts(office.connection(), {QStringLiteral("SYSDBA"), sysdbaPassword}));

        QVERIFY2(office.setUp(), qPrintable(office.output));
        QCOMPARE(office.sysdbaPassword(), fresh->password);
        QVERIFY(!QFileInfo::exists(pending));
        QVERIFY(office::accepts(office.connection(), *fresh));
    }

    // The first run gives SYSDBA a random password whatever it had, and
    // says so in a marker of root's; later runs keep the one it made.
    void sysdbaRandomOnce_data()
    {
        QTest::addColumn<QString>("atInstall");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("weak password typed at install") << QStringLiteral("masterkey")
                                                        << QByteArray("ISC_PASSWORD=masterkey\n");
        QTest::newRow("a long one typed at install")
            << QStringLiteral("Una-password-lunga-2026") << QByteArray("ISC_PASSWORD=\"Una-password-lunga-2026\"\n");
        QTest::newRow("the published one, no file") << office::publishedLogin().password << QByteArray();
    }
    void sysdbaRandomOnce()
    {
        QFETCH(QString, atInstall);
        QFETCH(QByteArray, file);
        Office office(atInstall);
        if (!file.isEmpty())
            office.writeSysdbaFile(file);
        QVERIFY(office.server.start());
        QVERIFY2(office.setUp(), qPrintable(office.output));
        const QString first = office.sysdbaPassword();
        QVERIFY(first.size() >= 20 && first != atInstall);
        QVERIFY(office::accepts(office.connection(), {QStringLiteral("SYSDBA"), first}));
        QVERIFY(!office::accepts(office.connection(), {QStringLiteral("SYSDBA"), atInstall}));
        QVERIFY(QFileInfo::exists(office.state + QStringLiteral("/sysdba-casuale")));
        QVERIFY(office.output.contains(setupCommand + QStringLiteral("SYSDBA ha una nuova password casuale (in ")
                                       + office.sysdbaFile + u')'));

        QVERIFY2(office.setUp(), qPrintable(office.output));
        QCOMPARE(office.sysdbaPassword(), first);
        QVERIFY(!office.output.contains(QStringLiteral("SYSDBA ha una nuova password")));
    }

    // The office owns its database and adds a trigger that, when SYSDBA
    // connects, makes an administrator of its own: the command's SYSDBA
    // connections never run it.
    void officeTriggerNeverRunsAsSysdba()
    {
        Office office(sysdbaPassword);
        office.writeSysdbaFile(("ISC_PASSWORD=" + sysdbaPassword + "\n").toUtf8());
        QVERIFY(office.server.start());
        QVERIFY2(office.setUp(), qPrintable(office.output));
        const auto login = office::readFile(office.credentials);
        QVERIFY(login);
        QString output;
        QVERIFY2(isql(office.connection(), *login,
                      QStringLiteral("SET TERM ^;\nCREATE TRIGGER intruso ON CONNECT AS BEGIN "
                                     "IF (CURRENT_USER = 'SYSDBA') THEN EXECUTE STATEMENT "
                                     "'CREATE OR ALTER USER INTRUSO PASSWORD ''Intruso-1'' GRANT ADMIN ROLE'; END^\n"
                                     "SET TERM ;^\nCOMMIT;\n"),
                      &output),
                 qPrintable(output));
        const fb::Login intruder{QStringLiteral("INTRUSO"), QStringLiteral("Intruso-1")};

        QVERIFY2(office.setUp(), qPrintable(office.output));
        QVERIFY(!office::accepts(office.connection(), intruder));
        // The trigger is real: an ordinary SYSDBA connection runs it.
        QVERIFY(isql(office.connection(), {QStringLiteral("SYSDBA"), office.sysdbaPassword()},
                     QStringLiteral("SELECT 1 FROM rdb$database;\n")));
        QVERIFY(office::accepts(office.connection(), intruder));
    }

    // The server makes and opens databases only in the office's folders:
    // the office's account, which may create databases for the restore,
    // cannot make one anywhere else; copy and restore go on working. The
    // server is restarted by the init script where systemd does not run.
    void databasesOnlyInTheOfficesFolders()
    {
        if (systemdRuns())
            QSKIP("systemd runs here: the command would restart the system's server");
        Office office(sysdbaPassword);
        office.writeSysdbaFile(("ISC_PASSWORD=" + sysdbaPassword + "\n").toUtf8());
        QVERIFY(office.server.start());
        office.firebirdConf = office.server.configFile();
        QStringList restart;
        for (const QString &word : office.server.command(QStringLiteral("restart")))
            restart << quotedForShell(word);
        const QString init = initScript(office, QStringLiteral("[[ $1 == restart ]] || exit 2\nexec ") + restart.join(u' '));
        const qint64 before = office.server.pid();

        QVERIFY2(office.setUp({QStringLiteral("--init-script"), init}), qPrintable(office.output));
        QVERIFY(office.output.contains(setupCommand + QStringLiteral("riavvio del server Firebird")));
        QVERIFY(office.server.pid() != before);
        QVERIFY(test::readAll(office.firebirdConf)
                    .contains(QStringLiteral("\nDatabaseAccess = Restrict %1/Velmora/Database;%1/Velmora/Backup\n")
                                  .arg(office.root)
                                  .toUtf8()));
        const auto login = office::readFile(office.credentials);
        QVERIFY(login);
        const QString outside = office.dir.filePath(QStringLiteral("fuori.fdb"));
        QString refusal;
        QVERIFY(!isql({}, *login,
                      QStringLiteral("CREATE DATABASE '%1';\n").arg(office.server.host() + u':' + outside), &refusal));
        QVERIFY2(refusal.contains(QStringLiteral("Use of database at location %1 is not allowed by server configuration")
                                      .arg(outside)),
                 qPrintable(refusal));
        QVERIFY(!QFileInfo::exists(outside));

        // The program's copy and restore, as the office, within the folders.
        const test::CredentialsFile file(office.credentials);
        Tdm dm;
        dm.databaseName = office.connection();
        dm.connect();
        dm.run(QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('12/11/2026', '09.00', 'Scrutini', 'tutti')"));
        const QString copy = office.root + QStringLiteral("/Velmora/Backup/10-12-2026.copia");
        QVERIFY(maintenance::copy(dm, office.database, copy, test::directRunner(), true));
        dm.run(QStringLiteral("DELETE FROM scadenze"));
        dm.disconnect();
        QVERIFY(maintenance::restore(dm, copy, office.database, test::directRunner()));
        dm.connect();
        QCOMPARE(test::deadlineTexts(dm), (QStringList{QStringLiteral("Consegna registri"), QStringLiteral("Scrutini")}));
    }

    // A restart that fails says what to run, in Italian.
    void failedRestartSaysWhatToRun()
    {
        if (systemdRuns())
            QSKIP("systemd runs here: the command would restart the system's server");
        Office office(sysdbaPassword);
        office.writeSysdbaFile(("ISC_PASSWORD=" + sysdbaPassword + "\n").toUtf8());
        QVERIFY(office.server.start());
        const QString init = initScript(office, QStringLiteral("exit 1"));

        QVERIFY(!office.setUp({QStringLiteral("--init-script"), init}));
        QCOMPARE(office.output.trimmed().split(u'\n').constLast(),
                 setupCommand + QStringLiteral("il server Firebird non si è riavviato. Riavviarlo con: sudo %1 restart e "
                                               "poi eseguire di nuovo velmora-server-setup")
                                    .arg(init));
    }
};

QTEST_MAIN(TestServerSetup)
#include "test_server_setup.moc"
