// Copies an office can trust: a copy that fails or is given up never harms
// an earlier one, a restore holds the database against every workstation
// until its swap, runs one at a time, and leaves no file of its own behind.
// On real databases, through the engine inside the client and through a
// server of the test's own.
#include "IndexTrap.h"
#include "PrivateServer.h"
#include "Servers.h"
#include "TempDatabase.h"
#include "db/HeldDatabase.h"
#include "db/Maintenance.h"
#include "db/RestoreCheck.h"
#include "db/WorkFile.h"
#include "fb/Error.h"
#include "platform/DurableFile.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

using namespace velmora;

namespace {

QString insert(const QString &date, const QString &text)
{
    return QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('%1', '08.00', '%2', 'tutti')")
        .arg(date, text);
}

QStringList rows(Tdm &dm)
{
    dm.open(dm.t_sca, QStringLiteral("select scadenza from scadenze order by data"));
    return dm.t_sca.texts(QStringLiteral("scadenza"));
}

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the job here, handing each line to onLine first.
maintenance::Runner direct(std::function<void(const QString &, std::atomic<bool> &)> onLine = {})
{
    return [onLine](const maintenance::Job &job) {
        std::atomic<bool> stop{false};
        job([&](const QString &line) {
            if (onLine)
                onLine(line, stop);
        }, stop);
        return true;
    };
}

// The text of what copy() threw; empty when it went through.
QString copyFailure(Tdm &dm, const QString &database, const QString &copy, const maintenance::Runner &run, bool verify)
{
    try {
        maintenance::copy(dm, database, copy, run, verify);
    } catch (const Error &e) {
        return e.text();
    }
    return {};
}

// The lock of a work file, held as the program that made the file holds it
// while it runs.
class HeldLock {
public:
    explicit HeldLock(const QString &file)
        : m_fd(::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0660))
    {
        QVERIFY(m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0);
    }
    ~HeldLock() { ::close(m_fd); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

private:
    int m_fd;
};

void touch(const QString &file, const QByteArray &content = {})
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// "Collegio docenti" copied into copy, then "dopo la copia" added; the data
// module that did it, disconnected for a restore.
std::unique_ptr<Tdm> copiedThenChanged(const test::TempDatabase &db, const QString &copy)
{
    db.exec({insert(QStringLiteral("03/01/2024"), QStringLiteral("Collegio docenti"))});
    auto dm = db.connect(QStringLiteral("10.0.0.7"));
    if (!maintenance::copy(*dm, db.file(), copy, direct()))
        throw Error(QStringLiteral("the copy was given up"));
    dm->run(insert(QStringLiteral("04/04/2024"), QStringLiteral("dopo la copia")));
    dm->disconnect();
    return dm;
}

// Two rows: the engine inside the client, and a server of the test's own.
void throughServerRows(const char *embedded, const char *server)
{
    QTest::addColumn<bool>("throughServer");
    QTest::newRow(embedded) << false;
    QTest::newRow(server) << true;
}

// The database of a row: through the engine inside the client, or through
// a server of the test's own; the connection string to give the data module.
QString connectionFor(const test::TempDatabase &db, std::optional<test::PrivateServer> &server)
{
    QFETCH(bool, throughServer);
    if (!throughServer)
        return {};
    server.emplace();
    if (!server->start())
        return {};
    db.shareWithServer();
    return server->host() + QLatin1Char(':') + db.file();
}

// What the engine says of the index that holds only in the database it was
// made in, when a copy is restored elsewhere.
const QString notActivated =
    QStringLiteral("gbak: ERROR:attempt to store duplicate value (visible to active transactions) in unique index "
                   "\"PROVA_SOLO_QUI\"\n"
                   "gbak: ERROR:    Problematic key value is (<expression> = 0)\n"
                   "Il servizio ha segnalato degli errori: l'operazione non è riuscita.");

// From the first free descriptor on, none may be opened until this goes:
// the next file opened takes the last one left.
class OneDescriptorLeft {
public:
    OneDescriptorLeft()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_was);
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowest);
        rlimit one = m_was;
        one.rlim_cur = static_cast<rlim_t>(lowest) + 1;
        ::setrlimit(RLIMIT_NOFILE, &one);
    }
    ~OneDescriptorLeft() { ::setrlimit(RLIMIT_NOFILE, &m_was); }
    OneDescriptorLeft(const OneDescriptorLeft &) = delete;
    OneDescriptorLeft &operator=(const OneDescriptorLeft &) = delete;

private:
    rlimit m_was{};
};

} // namespace

class TestSafeCopies : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failedCopyKeepsEarlier_data();
    void failedCopyKeepsEarlier();
    void verifiedCopy();
    void connectDuringRestore();
    void oneServiceAtATime();
    void restoreWhileDatabaseHeld_data();
    void restoreWhileDatabaseHeld();
    void leftoversRemoved();
    void restoredByServerOfAnotherUser();
    void restoreRefusesAFileSwappedIn_data();
    void restoreRefusesAFileSwappedIn();
    void shutDownCopyRefused_data();
    void shutDownCopyRefused();
    void scratchBesideTheDatabase_data();
    void scratchBesideTheDatabase();
    void cancelledAfterTheRename();
    void restoreDoneWhenFlushFails();
    void copyDoneWhenFlushFails();
    void restoredDatabaseChecked();
};

void TestSafeCopies::failedCopyKeepsEarlier_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("stopped in the middle") << "stop";
    QTest::newRow("server stopped in the middle") << "server";
    QTest::newRow("copy that cannot be restored") << "verify";
}

// The morning's copy of the same day stays byte for byte, and the failed
// copy leaves no file.
void TestSafeCopies::failedCopyKeepsEarlier()
{
    QFETCH(QString, how);
    test::TempDatabase db;
    db.exec({insert(QStringLiteral("03/01/2024"), QStringLiteral("Collegio docenti"))});
    std::optional<test::PrivateServer> server;
    QString connection;
    if (how == QLatin1String("server")) {
        server.emplace();
        QVERIFY(server->start());
        db.shareWithServer();
        connection = QStringLiteral("localhost/%1:%2").arg(server->port()).arg(db.file());
    }
    const auto dm = db.connect(QStringLiteral("10.0.0.7"), connection);
    const QString copy = db.folder() + QStringLiteral("/09-12-2024.copia");
    QCOMPARE(copyFailure(*dm, db.file(), copy, direct(), false), QString());
    const QByteArray morning = contents(copy);
    QVERIFY(morning.size() > 1000);
    dm->run(insert(QStringLiteral("04/04/2024"), QStringLiteral("pomeriggio")));

    const auto onLine = [&](const QString &line, std::atomic<bool> &stop) {
        if (how == QLatin1String("stop") && line.contains(QLatin1String("writing data for table")))
            stop = true;
        if (how == QLatin1String("server") && line.contains(QLatin1String("writing data for table")) && server)
            server->stop();
        // The copy is spoilt on the disk as soon as it is written.
        if (how == QLatin1String("verify") && line.startsWith(QLatin1String("gbak:closing file, committing"))) {
            const QStringList part = WorkFile::in(db.folder()).filter(QStringLiteral(".velmora-parziale"));
            QCOMPARE(part.size(), 1);
            QFile file(part.value(0));
            QVERIFY(file.resize(file.size() / 2));
        }
    };
    const QString failure = copyFailure(*dm, db.file(), copy, direct(onLine), how == QLatin1String("verify"));
    if (how == QLatin1String("stop"))
        QCOMPARE(failure, QStringLiteral("Operazione interrotta."));
    else if (how == QLatin1String("verify"))
        QVERIFY2(failure.startsWith(QStringLiteral("La copia appena fatta non si lascia ripristinare, perciò non è "
                                                   "stata tenuta.\n")),
                 qPrintable(failure));
    else
        QVERIFY2(!failure.isEmpty(), "the copy should fail");
    QCOMPARE(contents(copy), morning);
    QCOMPARE(WorkFile::in(db.folder()), QStringList());
}

// A copy that passes its check is the whole database: restored, it has
// every row.
void TestSafeCopies::verifiedCopy()
{
    test::TempDatabase db;
    db.exec({insert(QStringLiteral("03/01/2024"), QStringLiteral("Collegio docenti")),
             insert(QStringLiteral("03/02/2024"), QStringLiteral("Scrutini"))});
    const auto dm = db.connect(QStringLiteral("10.0.0.7"));
    const QString copy = db.folder() + QStringLiteral("/09-12-2024.copia");
    QStringList lines;
    QCOMPARE(copyFailure(*dm, db.file(), copy, direct([&](const QString &l, std::atomic<bool> &) { lines << l; }), true),
             QString());
    // The backup's last line, then the check's.
    const qsizetype backedUp = lines.indexOf(QRegularExpression(QStringLiteral("^gbak:closing file, committing, and finishing.*")));
    const qsizetype restored = lines.indexOf(QRegularExpression(QStringLiteral("^gbak:finishing, closing, and going home.*")));
    QVERIFY2(backedUp >= 0 && restored > backedUp, qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(WorkFile::in(db.folder()), QStringList());
    dm->run(QStringLiteral("DELETE FROM scadenze"));
    dm->disconnect();
    QVERIFY(maintenance::restore(*dm, copy, db.file(), direct()));
    dm->connect();
    QCOMPARE(rows(*dm), (QStringList{QStringLiteral("Collegio docenti"), QStringLiteral("Scrutini")}));
}

// A workstation that connects while the restore runs is refused, and says
// why; it cannot write to the database that is about to go.
void TestSafeCopies::connectDuringRestore()
{
    test::TempDatabase db;
    const QString copy = db.folder() + QStringLiteral("/copia.copia");
    const auto dm = copiedThenChanged(db, copy);

    std::optional<bool> held;
    const auto tryToConnect = [&](const QString &line, std::atomic<bool> &) {
        if (held || !line.contains(QLatin1String("created database")))
            return;
        try {
            db.connect(QStringLiteral("10.0.0.8"));
            held = false;
        } catch (const fb::Error &e) {
            held = e.heldElsewhere();
        }
    };
    QVERIFY(maintenance::restore(*dm, copy, db.file(), direct(tryToConnect)));
    QCOMPARE(held, std::optional<bool>(true));
    dm->connect();
    QCOMPARE(rows(*dm), QStringList{QStringLiteral("Collegio docenti")});
    QCOMPARE(WorkFile::in(db.folder()), QStringList());
}

// A copy or a restore while another runs in the program is refused.
void TestSafeCopies::oneServiceAtATime()
{
    const maintenance::ServiceTurn first;
    try {
        const maintenance::ServiceTurn second;
        QFAIL("a second service should be refused");
    } catch (const Error &e) {
        QCOMPARE(e.text(), QStringLiteral("È già in corso una copia o un ripristino del database: attendere che "
                                          "finisca, poi riprovare."));
    }
}

void TestSafeCopies::restoreWhileDatabaseHeld_data()
{
    QTest::addColumn<bool>("lockHeld");
    QTest::newRow("another program restores") << true;
    QTest::newRow("a restore's leftover, its number now a running process's") << false;
}

// Another engine holds the database, and a restore's scratch file is there,
// its name carrying the number of a running process (process 1 runs as long
// as the system does). While the program that made it holds its lock, a
// restore is under way: a second one is refused as such, and leaves the
// scratch file alone. When nobody holds it, it is the leftover of a restore
// that a power cut ended: the restore says the database is open elsewhere,
// and the leftover goes.
void TestSafeCopies::restoreWhileDatabaseHeld()
{
    QFETCH(bool, lockHeld);
    test::TempDatabase db;
    const QString theirs = db.folder() + QStringLiteral("/velmora-ripristino.1-1.velmora-parziale");
    touch(theirs);
    const QString theirLock = db.folder() + QStringLiteral("/velmora-ripristino.1-1.velmora-blocco");
    std::optional<HeldLock> running;
    if (lockHeld)
        running.emplace(theirLock);
    const HeldDatabase holder(db.file());
    Tdm dm;
    dm.databaseName = db.file();
    QString refusal;
    try {
        maintenance::restore(dm, db.folder() + QStringLiteral("/copia.copia"), db.file(), direct());
    } catch (const Error &e) {
        refusal = e.text();
    }
    if (lockHeld) {
        QCOMPARE(refusal, QStringLiteral("È già in corso un ripristino del database \"%1\": attendere che finisca, "
                                         "poi riprovare.")
                              .arg(db.file()));
        QCOMPARE(WorkFile::in(db.folder()), (QStringList{theirLock, theirs}));
    } else {
        QCOMPARE(refusal, QStringLiteral("Il database \"%1\" è aperto da un'altra postazione o da un altro programma: "
                                         "chiudere Velmora sulle altre postazioni e riprovare.")
                              .arg(db.file()));
        QCOMPARE(WorkFile::in(db.folder()), QStringList());
    }
}

// A work file is in use only while the program that made it holds its
// lock: those whose lock nobody holds go, whatever process now has the
// number in their name (process 1 runs as long as the system does), with
// the scratch file's old name and the locks left alone; the work files of a
// running program, this one's in use, and the office's own files stay.
void TestSafeCopies::leftoversRemoved()
{
    QTemporaryDir dir;
    QFile max(QStringLiteral("/proc/sys/kernel/pid_max"));
    QVERIFY(max.open(QIODevice::ReadOnly));
    const qint64 gone = max.readAll().trimmed().toLongLong() - 1;
    QVERIFY(!QFile::exists(QStringLiteral("/proc/%1").arg(gone)));
    const QStringList stale{QStringLiteral("velmora-ripristino.fdb"),
                            QStringLiteral("velmora-ripristino.%1-3.velmora-parziale").arg(gone),
                            QStringLiteral("09-12-2024.copia.%1-1.velmora-parziale").arg(QCoreApplication::applicationPid()),
                            QStringLiteral("10-12-2024.copia.1-2.velmora-parziale"),
                            QStringLiteral("velmora-verifica.1-4.velmora-parziale"),
                            QStringLiteral("velmora-verifica.1-4.velmora-blocco"),
                            QStringLiteral("velmora-verifica.1-6.velmora-blocco")};
    const QStringList kept{QStringLiteral("velmora-ripristino.1-5.velmora-parziale"),
                           QStringLiteral("velmora-ripristino.1-5.velmora-blocco"), QStringLiteral("mia.copia"),
                           QStringLiteral("09-12-2024.copia")};
    for (const QString &name : stale + kept)
        touch(dir.filePath(name));
    const HeldLock running(dir.filePath(QStringLiteral("velmora-ripristino.1-5.velmora-blocco")));
    const WorkFile mine(dir.path(), QStringLiteral("11-12-2024.copia"));
    touch(mine.path());
    WorkFile::removeLeftovers(dir.path());
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    QStringList expected = kept;
    // Its work file and its lock.
    for (const QString &path : WorkFile::in(dir.path()).filter(QStringLiteral("11-12-2024.copia.")))
        expected << QFileInfo(path).fileName();
    QCOMPARE(expected.size(), kept.size() + 2);
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);
    QCOMPARE(WorkFile::inUse(dir.path()),
             (QStringList{mine.path(), dir.filePath(QStringLiteral("velmora-ripristino.1-5.velmora-parziale"))}));
}

// The office's server (firebird) makes the restored file as its own; the
// program, another user, cannot hand it to the office's group: the restore
// is done, and the user is told the command that gives the file the group
// and the permissions of the one it replaced.
void TestSafeCopies::restoredByServerOfAnotherUser()
{
    // Each look-up's answer is overwritten by the next: kept at once.
    const passwd *nobody = ::getpwnam("nobody");
    const uid_t office = nobody ? nobody->pw_uid : 0;
    const group *nogroup = ::getgrnam("nogroup");
    const gid_t officeGroup = nogroup ? nogroup->gr_gid : 0;
    const passwd *serverUser = ::getpwnam("firebird");
    const uid_t firebird = serverUser ? serverUser->pw_uid : 0;
    if (::geteuid() != 0 || office == 0 || officeGroup == 0 || firebird == 0)
        QSKIP("needs root, and the users nobody and firebird");
    test::PrivateServer server(QStringLiteral("firebird"));
    QVERIFY(server.start());
    test::TempDatabase db;
    db.exec({insert(QStringLiteral("03/01/2024"), QStringLiteral("Collegio docenti"))});
    const QString copy = db.folder() + QStringLiteral("/copia.copia");
    {
        const auto dm = db.connect(QStringLiteral("10.0.0.7"));
        QCOMPARE(copyFailure(*dm, db.file(), copy, direct(), false), QString());
    }
    // The folder lets the server in, without a group of its own to pass on;
    // the database is the office user's, in the office's group.
    const QByteArray folder = QFile::encodeName(db.folder());
    const QByteArray file = QFile::encodeName(db.file());
    QCOMPARE(::chown(folder.constData(), office, officeGroup), 0);
    QCOMPARE(::chmod(folder.constData(), 0777), 0);
    QCOMPARE(::chown(file.constData(), office, officeGroup), 0);
    QCOMPARE(::chmod(file.constData(), 0666), 0);
    QCOMPARE(::chmod(QFile::encodeName(copy).constData(), 0644), 0);

    Tdm dm;
    dm.databaseName = QStringLiteral("localhost/%1:%2").arg(server.port()).arg(db.file());
    maintenance::Outcome restored;
    QString failure;
    // The program runs as the office user from here to the swap.
    QCOMPARE(::setegid(officeGroup), 0);
    QCOMPARE(::seteuid(office), 0);
    try {
        restored = maintenance::restore(dm, copy, db.file(), direct());
    } catch (const Error &e) {
        failure = e.text();
    }
    QCOMPARE(::seteuid(0), 0);
    QCOMPARE(::setegid(0), 0);
    QCOMPARE(failure, QString());
    QVERIFY(restored);
    QCOMPARE(restored.notice,
             QStringLiteral("Il database ripristinato non ha potuto prendere il gruppo \"nogroup\" e i permessi del "
                            "precedente: il server Firebird lo ha creato come suo. Finché non si rimedia, solo il "
                            "server può aprirlo. Per rimediare, un amministratore esegua sulla postazione server:\n"
                            "sudo chgrp nogroup \"%1\" && sudo chmod 666 \"%1\"")
                 .arg(db.file()));
    struct stat st {};
    QCOMPARE(::stat(file.constData(), &st), 0);
    QCOMPARE(st.st_uid, firebird);
    dm.connect();
    QCOMPARE(rows(dm), QStringList{QStringLiteral("Collegio docenti")});
    QCOMPARE(WorkFile::in(db.folder()), QStringList());
}

void TestSafeCopies::restoreRefusesAFileSwappedIn_data()
{
    QTest::addColumn<QString>("swap");
    QTest::newRow("a link") << "link";
    QTest::newRow("a second name of the file") << "hard";
    QTest::newRow("a pipe") << "pipe";
}

// Anyone of the office's group may write in the database's folder: between
// the restore service's end and the swap, the scratch file is replaced by a
// link to another user's private file, a second name of it, or a pipe. The
// restore refuses it, says so, changes neither that file's group nor its
// mode, and leaves the database as it was.
void TestSafeCopies::restoreRefusesAFileSwappedIn()
{
    QFETCH(QString, swap);
    test::TempDatabase db;
    const QString copy = db.folder() + QStringLiteral("/copia.copia");
    const auto dm = copiedThenChanged(db, copy);
    QCOMPARE(::chmod(QFile::encodeName(db.file()).constData(), 0660), 0);
    QTemporaryDir home;
    const QString key = home.filePath(QStringLiteral("id_ed25519"));
    touch(key, "chiave privata");
    QCOMPARE(::chmod(QFile::encodeName(key).constData(), 0600), 0);

    QString scratch;
    const maintenance::Runner swapping = [&](const maintenance::Job &job) {
        direct()(job);
        const QStringList made = WorkFile::in(db.folder()).filter(QStringLiteral(".velmora-parziale"));
        if (made.size() != 1)
            return true;
        scratch = made.first();
        const QByteArray name = QFile::encodeName(scratch);
        QFile::remove(scratch);
        if (swap == QLatin1String("link"))
            QFile::link(key, scratch);
        else if (swap == QLatin1String("hard"))
            ::link(QFile::encodeName(key).constData(), name.constData());
        else
            ::mkfifo(name.constData(), 0660);
        return true;
    };
    try {
        maintenance::restore(*dm, copy, db.file(), swapping);
        QFAIL("the restore should refuse the file put in its scratch file's place");
    } catch (const Error &e) {
        QCOMPARE(e.text(), QStringLiteral("Il file ripristinato \"%1\" è stato sostituito da un altro file durante il "
                                          "ripristino: il database non è stato toccato. Ripetere il ripristino e "
                                          "controllare chi scrive nella cartella.")
                               .arg(scratch));
    }
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(key).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QCOMPARE(st.st_gid, ::getegid());
    QCOMPARE(contents(key), QByteArray("chiave privata"));
    dm->connect();
    QCOMPARE(rows(*dm), (QStringList{QStringLiteral("Collegio docenti"), QStringLiteral("dopo la copia")}));
    QCOMPARE(WorkFile::in(db.folder()), QStringList());
}

void TestSafeCopies::shutDownCopyRefused_data()
{
    throughServerRows("engine inside the client", "through a server");
}

// A copy whose unique index cannot be activated again is restored by the
// engine to its closing line, shut down. The check of a copy refuses it,
// leaving the earlier copy as it was; the restore refuses it before the
// swap, and the database stays as it was, online. No work file stays.
void TestSafeCopies::shutDownCopyRefused()
{
    test::TempDatabase db;
    std::optional<test::PrivateServer> server;
    const QString connection = connectionFor(db, server);
    if (server)
        QVERIFY(server->pid() != 0);
    const auto dm = db.connect(QStringLiteral("10.0.0.7"), connection);
    dm->run(insert(QStringLiteral("03/01/2024"), QStringLiteral("Collegio docenti")));
    test::setIndexTrap(*dm);
    const QString copy = db.folder() + QStringLiteral("/09-12-2024.copia");
    QCOMPARE(copyFailure(*dm, db.file(), copy, direct(), false), QString());
    const QByteArray unchecked = contents(copy);
    QCOMPARE(copyFailure(*dm, db.file(), copy, direct(), true),
             QStringLiteral("La copia appena fatta non si lascia ripristinare, perciò non è stata tenuta.\n")
                 + notActivated);
    QCOMPARE(contents(copy), unchecked);
    QCOMPARE(WorkFile::in(db.folder()), QStringList());

    dm->run(insert(QStringLiteral("04/04/2024"), QStringLiteral("dopo la copia")));
    dm->disconnect();
    try {
        maintenance::restore(*dm, copy, db.file(), direct());
        QFAIL("the restore should refuse a database left shut down");
    } catch (const Error &e) {
        QCOMPARE(e.text(), notActivated);
    }
    dm->connect();
    QCOMPARE(rows(*dm), (QStringList{QStringLiteral("Collegio docenti"), QStringLiteral("dopo la copia")}));
    dm->open(dm->t_sca, QStringLiteral("select mon$shutdown_mode from mon$database"));
    QCOMPARE(dm->t_sca.value(0, 0).toLongLong(), 0);
    QCOMPARE(WorkFile::in(db.folder()), QStringList());
}

void TestSafeCopies::scratchBesideTheDatabase_data()
{
    throughServerRows("copies on a tmpfs", "a server that makes databases only in the database's folder");
}

// The copies lie on another file system (a tmpfs, as a folder mounted from
// a NAS), or the server makes databases only in the database's folder: the
// check's scratch database is made beside the database, and goes.
void TestSafeCopies::scratchBesideTheDatabase()
{
    QFETCH(bool, throughServer);
    test::TempDatabase db;
    QTemporaryDir copies;
    std::optional<test::PrivateServer> server;
    QString connection;
    if (throughServer) {
        server.emplace();
        QVERIFY(server->start());
        QFile conf(server->configFile());
        QVERIFY(conf.open(QIODevice::Append));
        conf.write(QStringLiteral("\nDatabaseAccess = Restrict %1\n").arg(db.folder()).toUtf8());
        conf.close();
        QVERIFY(server->restart());
        db.shareWithServer();
        test::shareWithServer(copies.path());
        connection = server->host() + QLatin1Char(':') + db.file();
    } else if (::mount("tmpfs", QFile::encodeName(copies.path()).constData(), "tmpfs", 0, "size=64m") != 0) {
        QSKIP("no tmpfs can be mounted here");
    }
    const auto unmount = qScopeGuard([&] {
        if (!throughServer)
            ::umount2(QFile::encodeName(copies.path()).constData(), MNT_DETACH);
    });
    const auto dm = db.connect(QStringLiteral("10.0.0.7"), connection);
    const QString copy = copies.path() + QStringLiteral("/09-12-2024-giornaliera.copia");
    QStringList lines;
    QCOMPARE(copyFailure(*dm, db.file(), copy, direct([&](const QString &l, std::atomic<bool> &) { lines << l; }), true),
             QString());
    const QStringList created = lines.filter(QStringLiteral("created database"));
    QCOMPARE(created.size(), 1);
    QVERIFY2(created.first().contains(db.folder() + QStringLiteral("/velmora-verifica.")), qPrintable(created.first()));
    QCOMPARE(WorkFile::in(db.folder()), QStringList());
    QCOMPARE(QDir(copies.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(copy).fileName()});
}

// "Annulla" pressed as the copy took its name: the copy is done, and told
// so; pressed before, nothing is made.
void TestSafeCopies::cancelledAfterTheRename()
{
    test::TempDatabase db;
    const auto dm = db.connect(QStringLiteral("10.0.0.7"));
    const QString copy = db.folder() + QStringLiteral("/09-12-2024.copia");
    const maintenance::Runner early = [](const maintenance::Job &) { return false; };
    QVERIFY(!maintenance::copy(*dm, db.file(), copy, early));
    QVERIFY(!QFile::exists(copy));
    const maintenance::Runner late = [](const maintenance::Job &job) {
        direct()(job);
        return false;
    };
    QVERIFY(maintenance::copy(*dm, db.file(), copy, late));
    QVERIFY(QFileInfo(copy).size() > 1000);
    QCOMPARE(WorkFile::in(db.folder()), QStringList());
}

// The restored database took the old one's place, and then its folder
// could not be flushed: the restore is done, and says what to watch for.
void TestSafeCopies::restoreDoneWhenFlushFails()
{
    test::TempDatabase db;
    const QString copy = db.folder() + QStringLiteral("/copia.copia");
    const auto dm = copiedThenChanged(db, copy);
    std::optional<OneDescriptorLeft> starved;
    const maintenance::Runner thenStarved = [&](const maintenance::Job &job) {
        direct()(job);
        starved.emplace();
        return true;
    };
    bool done = false;
    QString notice;
    QString failure;
    try {
        const auto restored = maintenance::restore(*dm, copy, db.file(), thenStarved);
        starved.reset();
        done = static_cast<bool>(restored);
        notice = restored.notice;
    } catch (const Error &e) {
        starved.reset();
        failure = e.text();
    }
    QCOMPARE(failure, QString());
    QVERIFY(done);
    const QString told = QStringLiteral("Il database è stato ripristinato, ma il sistema non ha confermato di averlo "
                                        "salvato sul disco: se il computer si spegnesse di colpo (per esempio per "
                                        "un'interruzione di corrente) potrebbe tornare il database di prima. "
                                        "Controllare il disco e, in caso di dubbio, ripetere il ripristino.\n"
                                        "Impossibile salvare sul disco la cartella \"%1\".")
                             .arg(db.folder());
    QVERIFY2(notice.startsWith(told) && notice.endsWith(QStringLiteral("Too many open files")), qPrintable(notice));
    dm->connect();
    QCOMPARE(rows(*dm), QStringList{QStringLiteral("Collegio docenti")});
    QCOMPARE(WorkFile::in(db.folder()), QStringList());
}

// A copy took its name, then its folder could not be flushed: the copy is
// there, and the text says what failed.
void TestSafeCopies::copyDoneWhenFlushFails()
{
    QTemporaryDir dir;
    const QString part = dir.filePath(QStringLiteral("09-12-2024.copia.1-1.velmora-parziale"));
    touch(part, "copia");
    const QString copy = dir.filePath(QStringLiteral("09-12-2024.copia"));
    QString unflushed;
    {
        const OneDescriptorLeft starved;
        unflushed = durableRename(part, copy);
    }
    QCOMPARE(contents(copy), QByteArray("copia"));
    QVERIFY(!QFile::exists(part));
    QVERIFY2(unflushed.startsWith(QStringLiteral("Impossibile salvare sul disco la cartella \"%1\".").arg(dir.path()))
                 && unflushed.endsWith(QStringLiteral("Too many open files")),
             qPrintable(unflushed));
}

// The check of a restored database reads every table; one the engine left
// shut down is refused, saying so.
void TestSafeCopies::restoredDatabaseChecked()
{
    test::TempDatabase db;
    db.exec({insert(QStringLiteral("03/01/2024"), QStringLiteral("Collegio docenti"))});
    const maintenance::Checked checked = maintenance::checkRestored({}, Tdm::login(), db.file());
    QVERIFY(checked.tables >= 7);
    QVERIFY(checked.rows >= 2);
    QCOMPARE(checked.text(), QStringLiteral("in linea, %1 tabelle, %2 righe").arg(checked.tables).arg(checked.rows));
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-user"), Tdm::login().user, QStringLiteral("-shut"),
                                        QStringLiteral("multi"), QStringLiteral("-force"), QStringLiteral("0"), db.file()});
    QVERIFY(gfix.waitForFinished(60000) && gfix.exitCode() == 0);
    try {
        maintenance::checkRestored({}, Tdm::login(), db.file());
        QFAIL("a database shut down should be refused");
    } catch (const Error &e) {
        QCOMPARE(e.text(), QStringLiteral("Il database ripristinato è rimasto chiuso dal motore (shutdown), per esempio "
                                          "perché un indice non si è potuto attivare: perciò non è stato usato."));
    }
}

QTEST_GUILESS_MAIN(TestSafeCopies)
#include "test_safe_copies.moc"
