// Where the program's login comes from, and how the office's password is kept.
#include "db/OfficeLogin.h"
#include "platform/Error.h"
#include "ScopedVariable.h"
#include "TempDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using velmora::test::ScopedVariable;

namespace {

void write(const QString &file, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QFileDevice::Permissions mode(int owner, int group)
{
    QFileDevice::Permissions p;
    if (owner & 4)
        p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (owner & 2)
        p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (group & 4)
        p |= QFileDevice::ReadGroup;
    return p;
}

} // namespace

class TestOfficeLogin : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::optional<ScopedVariable> m_system, m_config, m_user, m_password;

    QString systemFile() const { return m_dir.filePath(QStringLiteral("etc/velmora/ufficio.conf")); }
    QString configHome() const { return m_dir.filePath(QStringLiteral("config")); }

private Q_SLOTS:
    void init()
    {
        m_system.emplace("VELMORA_CREDENTIALS", systemFile().toUtf8());
        m_config.emplace("XDG_CONFIG_HOME", configHome().toUtf8());
        m_user.emplace("ISC_USER", QByteArray());
        m_password.emplace("ISC_PASSWORD", QByteArray());
        QFile::remove(systemFile());
        QFile::remove(office::userFile());
    }
    void cleanup()
    {
        m_password.reset();
        m_user.reset();
        m_config.reset();
        m_system.reset();
    }

    void source_data()
    {
        QTest::addColumn<QByteArray>("envUser");
        QTest::addColumn<QByteArray>("envPassword");
        QTest::addColumn<QByteArray>("systemContent");
        QTest::addColumn<QByteArray>("userContent");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");

        const QByteArray office = "# Velmora\nISC_USER=VELMORA\nISC_PASSWORD=\"ufficio1\"\n";
        const QByteArray own = "ISC_USER=VELMORA\nISC_PASSWORD=mia\n";
        using S = office::Source;
        QTest::newRow("nothing set up") << QByteArray() << QByteArray() << QByteArray() << QByteArray()
                                        << int(S::Published) << "SYSDBA" << "quillfern";
        QTest::newRow("office file") << QByteArray() << QByteArray() << office << own << int(S::SystemFile)
                                     << "VELMORA" << "ufficio1";
        QTest::newRow("own file") << QByteArray() << QByteArray() << QByteArray() << own << int(S::UserFile)
                                  << "VELMORA" << "mia";
        QTest::newRow("environment wins") << QByteArray("ALTRO") << QByteArray("segreta") << office << own
                                          << int(S::Environment) << "ALTRO" << "segreta";
        QTest::newRow("password alone") << QByteArray() << QByteArray("segreta") << office << QByteArray()
                                        << int(S::Environment) << "SYSDBA" << "segreta";
        QTest::newRow("incomplete office file") << QByteArray() << QByteArray() << QByteArray("ISC_USER=VELMORA\n")
                                                << own << int(S::UserFile) << "VELMORA" << "mia";
    }
    void source()
    {
        QFETCH(QByteArray, envUser);
        QFETCH(QByteArray, envPassword);
        QFETCH(QByteArray, systemContent);
        QFETCH(QByteArray, userContent);
        QFETCH(int, source);
        QFETCH(QString, user);
        QFETCH(QString, password);
        const ScopedVariable u("ISC_USER", envUser), p("ISC_PASSWORD", envPassword);
        if (!systemContent.isEmpty())
            write(systemFile(), systemContent);
        if (!userContent.isEmpty())
            write(office::userFile(), userContent);
        const office::Credentials c = office::credentials();
        QCOMPARE(int(c.source), source);
        QCOMPARE(c.login.user, user);
        QCOMPARE(c.login.password, password);
    }

    // Where the office's file can be written it is (the server, or root);
    // elsewhere the user's own, which nobody else may read.
    void store_data()
    {
        QTest::addColumn<bool>("systemWritable");
        QTest::newRow("office folder writable") << true;
        QTest::newRow("office folder not writable") << false;
    }
    void store()
    {
        QFETCH(bool, systemWritable);
        const QString blocked = m_dir.filePath(QStringLiteral("a file"));
        write(blocked, "not a folder");
        const ScopedVariable system("VELMORA_CREDENTIALS",
                              (systemWritable ? systemFile() : blocked + QStringLiteral("/ufficio.conf")).toUtf8());
        QDir().mkpath(QFileInfo(systemFile()).absolutePath());

        const QString written = office::store(QStringLiteral("pa'ss\"word"));
        QCOMPARE(written, systemWritable ? systemFile() : office::userFile());
        QCOMPARE(QFile::permissions(written), systemWritable ? mode(6, 4) : mode(6, 0));
        const auto login = office::readFile(written);
        QVERIFY(login);
        QCOMPARE(login->user, QStringLiteral("VELMORA"));
        QCOMPARE(login->password, QStringLiteral("pa'ss\"word"));
        QCOMPARE(int(office::credentials().source),
                 int(systemWritable ? office::Source::SystemFile : office::Source::UserFile));
    }

    // The server workstation makes its database as the office's user, who
    // then owns it and everything in it.
    void newDatabaseOwnedByOffice()
    {
        write(systemFile(), "ISC_USER=VELMORA\nISC_PASSWORD=ufficio1\n");
        const test::TempDatabase db;
        const auto dm = db.connect(QStringLiteral("10.0.0.1"));
        fb::ResultSet owner;
        dm->open(owner, QStringLiteral("select trim(rdb$owner_name), current_user from rdb$relations "
                                       "where rdb$relation_name = 'SCADENZE'"));
        QCOMPARE(owner.value(0, 0).toString(), QStringLiteral("VELMORA"));
        QCOMPARE(owner.value(0, 1).toString(), QStringLiteral("VELMORA"));
    }

    void storeRefused()
    {
        const QString blocked = m_dir.filePath(QStringLiteral("a file"));
        write(blocked, "not a folder");
        const ScopedVariable system("VELMORA_CREDENTIALS", (blocked + QStringLiteral("/ufficio.conf")).toUtf8());
        const ScopedVariable config("XDG_CONFIG_HOME", (blocked + QStringLiteral("/config")).toUtf8());
        QVERIFY_THROWS_EXCEPTION(Error, office::store(QStringLiteral("x")));
    }
};

QTEST_GUILESS_MAIN(TestOfficeLogin)
#include "test_office_login.moc"
