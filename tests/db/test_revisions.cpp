// What the database itself keeps for calendars and for the lists of other
// workstations, whichever copy of the program makes the change: each
// deadline's own UID, its revision and the moment of its last real change,
// the deadlines deleted, and the one row of the database's name.
#include "OlderDatabase.h"
#include "TempDatabase.h"
#include "db/ChangeCounter.h"
#include "db/Identity.h"
#include "db/Revisions.h"
#include "db/Upgrade.h"

#include <QtTest>

using namespace velmora;

namespace {

const QString insertOne = QStringLiteral(
    "INSERT INTO scadenze (data, ora, scadenza, mail, pc) VALUES ('03/01/2027', '10.00', 'Collegio', 'a@b.it', 'tutti')");

struct Kept {
    QString uid;
    qint64 revision;
    QDateTime modified;
};

Kept keptOf(Tdm &dm, qint64 id)
{
    fb::ResultSet row;
    dm.open(row, QStringLiteral("select uid, revisione, modificata from scadenze where id=") + QString::number(id));
    return {row.value(0, 0).toString(), row.value(0, 1).toLongLong(), row.value(0, 2).toDateTime()};
}

// The one value of a single-row query.
qint64 count(Tdm &dm, const QString &sql)
{
    fb::ResultSet value;
    dm.open(value, sql);
    return value.value(0, 0).toLongLong();
}

qint64 counter(Tdm &dm)
{
    return count(dm, changeCounter::reading());
}

} // namespace

class TestRevisions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void revision_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("raised");
        const QString row = QStringLiteral(" WHERE id=1");
        QTest::newRow("text") << QStringLiteral("UPDATE scadenze SET scadenza='Collegio docenti'") + row << true;
        QTest::newRow("date, snoozed") << QStringLiteral("UPDATE scadenze SET data='03/02/2027', letto=NULL") + row << true;
        QTest::newRow("time") << QStringLiteral("UPDATE scadenze SET ora='11.00'") + row << true;
        QTest::newRow("address") << QStringLiteral("UPDATE scadenze SET mail=NULL") + row << true;
        QTest::newRow("workstation") << QStringLiteral("UPDATE scadenze SET pc='10.0.0.5'") + row << true;
        QTest::newRow("seen mark alone") << QStringLiteral("UPDATE scadenze SET letto='S'") + row << false;
        QTest::newRow("the same values again") << QStringLiteral("UPDATE scadenze SET scadenza='Collegio', pc=pc") + row << false;
        QTest::newRow("the lock idiom") << QStringLiteral("UPDATE scadenze SET id=id") + row << false;
        QTest::newRow("its own revision or UID written") << QStringLiteral("UPDATE scadenze SET revisione=0, uid='altra'") + row
                                                       << false;
    }
    // The revision rises, from the change counter's numbers, with every
    // change calendars must take over, and only then; the UID never changes;
    // the counter moves once for any change.
    void revision()
    {
        QFETCH(QString, change);
        QFETCH(bool, raised);
        test::TempDatabase db;
        db.exec({insertOne});
        const auto dm = db.connect(QStringLiteral("10.0.0.1"));
        const Kept before = keptOf(*dm, 1);
        QVERIFY(before.revision > 0);
        QVERIFY(before.modified.isValid());
        QCOMPARE(before.revision, counter(*dm));
        const qint64 moves = change.contains(QLatin1String("letto='S'")) || raised ? 1 : 0;
        dm->run(change);
        const Kept after = keptOf(*dm, 1);
        QCOMPARE(after.uid, before.uid);
        QCOMPARE(after.revision > before.revision, raised);
        QCOMPARE(counter(*dm), before.revision + moves);
        if (raised)
            QCOMPARE(after.revision, counter(*dm));
        else
            QCOMPARE(after.modified, before.modified);
    }

    // Every deadline gets a UID of its own when its row is made, also one
    // inserted naming another's.
    void ownUids()
    {
        test::TempDatabase db;
        db.exec({insertOne, QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('03/01/2027', '11.00', 'Due', 'tutti')")});
        const auto dm = db.connect(QStringLiteral("10.0.0.1"));
        const QString first = keptOf(*dm, 1).uid;
        dm->run(QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc, uid) VALUES ('03/01/2027', '12.00', 'Tre', "
                               "'tutti', '%1')")
                    .arg(first));
        const QStringList uids{first, keptOf(*dm, 2).uid, keptOf(*dm, 3).uid};
        QCOMPARE(QSet<QString>(uids.cbegin(), uids.cend()).size(), 3);
        for (const QString &uid : uids)
            QVERIFY2(QRegularExpression(QStringLiteral("^scadenza-[0-9a-f-]{36}@velmora$")).match(uid).hasMatch(), qPrintable(uid));
    }

    // A deadline deleted is remembered with its UID, its moment, text and
    // workstation, and a revision past its last one; after keptDays the
    // next connection forgets it.
    void deletionsKept()
    {
        test::TempDatabase db;
        db.exec({insertOne});
        const auto dm = db.connect(QStringLiteral("10.0.0.1"));
        upgradeOnConnect(*dm);
        const Kept kept = keptOf(*dm, 1);
        dm->run(QStringLiteral("DELETE FROM scadenze WHERE id=1"));
        fb::ResultSet row;
        dm->open(row, QStringLiteral("select id, uid, data, ora, scadenza, pc, revisione from scadenze_eliminate"));
        QCOMPARE(row.rowCount(), 1);
        QCOMPARE(row.value(0, 0).toLongLong(), qlonglong(1));
        QCOMPARE(row.value(0, 1).toString(), kept.uid);
        QCOMPARE(row.value(0, 2).toDate(), QDate(2027, 3, 1));
        QCOMPARE(row.value(0, 3).toString(), QStringLiteral("10.00"));
        QCOMPARE(row.value(0, 4).toString(), QStringLiteral("Collegio"));
        QCOMPARE(row.value(0, 5).toString(), QStringLiteral("tutti"));
        QVERIFY(row.value(0, 6).toLongLong() > kept.revision);
        QCOMPARE(row.value(0, 6).toLongLong(), counter(*dm));

        dm->run({QStringLiteral("UPDATE scadenze_eliminate SET eliminata = DATEADD(-%1 DAY TO CURRENT_TIMESTAMP)")
                     .arg(revisions::keptDays - 1),
                 QStringLiteral("INSERT INTO scadenze_eliminate (id, uid, revisione, eliminata) VALUES (9, 'vecchia', 1, "
                                "DATEADD(-%1 DAY TO CURRENT_TIMESTAMP))")
                     .arg(revisions::keptDays + 1)});
        QCOMPARE(upgradeOnConnect(*dm), QStringList{});
        dm->open(row, QStringLiteral("select id from scadenze_eliminate"));
        QCOMPARE(row.texts(QStringLiteral("id")), QStringList{QStringLiteral("1")});
    }

    // Two workstations making the database's name at the same moment: the
    // second is refused at once and both read the first's; an older
    // database that got two names that way keeps the one every reader took.
    void identityMadeOnce()
    {
        test::TempDatabase db;
        db.exec({QStringLiteral("DELETE FROM identita")});
        const auto first = db.connect(QStringLiteral("10.0.0.1"));
        const auto second = db.connect(QStringLiteral("10.0.0.2"));
        first->tr_query.start();
        first->query.setText(QStringLiteral("INSERT INTO identita (uid) VALUES ('00000000-prima')"));
        first->query.execute();
        upgradeOnConnect(*second);
        first->tr_query.commit();
        QCOMPARE(databaseIdentity(*second), QStringLiteral("00000000-prima"));
        QCOMPARE(databaseIdentity(*first), QStringLiteral("00000000-prima"));
        QCOMPARE(count(*first, QStringLiteral("select count(*) from identita")), qint64(1));
    }
    void identityOfTwoKeptFirst()
    {
        test::TempDatabase db;
        db.exec({QStringLiteral("DROP TABLE identita"), QStringLiteral("CREATE TABLE identita (uid VARCHAR(36) NOT NULL)"),
                 QStringLiteral("INSERT INTO identita (uid) VALUES ('bbbb')"),
                 QStringLiteral("INSERT INTO identita (uid) VALUES ('aaaa')")});
        const auto dm = db.connect(QStringLiteral("10.0.0.1"));
        upgradeOnConnect(*dm);
        QCOMPARE(databaseIdentity(*dm), QStringLiteral("aaaa"));
        QCOMPARE(count(*dm, QStringLiteral("select count(*) from identita")), qint64(1));
        QVERIFY_THROWS_EXCEPTION(fb::Error, dm->run(QStringLiteral("INSERT INTO identita (uid) VALUES ('cccc')")));
    }

    // Made by the upgrade of an older database, all at once; its deadlines
    // keep a null UID (calendars know them by the name they always had) and
    // the revision 0 until they change.
    void upgraded()
    {
        test::TempDatabase db;
        upgradeOnConnect(*db.connect(QStringLiteral("10.0.0.1")));
        db.exec(test::withoutRevisions() + QStringList{insertOne});
        const auto dm = db.connect(QStringLiteral("10.0.0.1"));
        QCOMPARE(upgradeOnConnect(*dm), revisions::creation());
        Kept kept = keptOf(*dm, 1);
        QVERIFY(kept.uid.isEmpty());
        QCOMPARE(kept.revision, qint64(0));
        dm->run(QStringLiteral("UPDATE scadenze SET ora='12.00' WHERE id=1"));
        kept = keptOf(*dm, 1);
        QVERIFY(kept.uid.isEmpty());
        QCOMPARE(kept.revision, counter(*dm));
    }
};

QTEST_MAIN(TestRevisions)
#include "test_revisions.moc"
