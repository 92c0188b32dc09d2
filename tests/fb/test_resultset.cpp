// Result sets read whole: every column type, nulls, locate, bookmarks, and
// rows dropped and merged in place.
#include "TempDatabase.h"
#include "fb/Error.h"

#include <QtTest>

using namespace velmora;

// Each slot gets a new database and a connection as 10.0.0.7. The tipi table holds one row with
// every column type and one row of NULLs. The scadenze table holds three deadlines visible to that
// pc.
class TestResultSet : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDatabase> m_db;
    std::unique_ptr<Tdm> m_dm;

    // t_sca serves here as a general result set for any query, not only deadlines.
    fb::ResultSet &typed() { return m_dm->t_sca; }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::TempDatabase>();
        m_db->exec({
            QStringLiteral("CREATE TABLE tipi (n INTEGER, s SMALLINT, b BIGINT, d DATE, t TIME,"
                           " ts TIMESTAMP, c CHAR(5), v VARCHAR(30), x NUMERIC(9,2), f DOUBLE PRECISION,"
                           " o BOOLEAN)"),
            QStringLiteral("INSERT INTO tipi VALUES (42, -7, 9000000000, '02/29/2024', '09:05:00',"
                           " '12/31/2026 23:59:30', '9.05', 'l''anno è già', 12.34, 0.5, TRUE)"),
            QStringLiteral("INSERT INTO tipi (n) VALUES (NULL)"),
            QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('01/10/2027', '08.00', 'Consiglio', 'tutti')"),
            QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('01/10/2027', '09.30', 'Collegio', '10.0.0.7')"),
            QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('02/11/2027', '08.00', 'CONSIGLIO', '10.0.0.7')"),
        });
        m_dm = m_db->connect(QStringLiteral("10.0.0.7"));
    }

    void cleanup()
    {
        m_dm.reset();
        m_db.reset();
    }

    void everyTypeAndNull()
    {
        // 'nulls last' puts the full row at index 0 and the row of NULLs at index 1.
        m_dm->open(typed(), QStringLiteral("select * from tipi order by n nulls last"));
        fb::ResultSet &r = typed();
        QCOMPARE(r.rowCount(), 2);
        QCOMPARE(r.columnCount(), 11);
        // Column names come back upper case, yet value() finds them in any case ("n", "S").
        QCOMPARE(r.columnName(0), QStringLiteral("N"));
        QCOMPARE(r.value(QStringLiteral("n")), QVariant(qlonglong(42)));
        // SMALLINT, INTEGER and BIGINT all come back as qlonglong.
        QCOMPARE(r.value(QStringLiteral("S")), QVariant(qlonglong(-7)));
        QCOMPARE(r.value(QStringLiteral("b")), QVariant(qlonglong(9000000000LL)));
        QCOMPARE(r.value(QStringLiteral("d")), QVariant(QDate(2024, 2, 29)));
        QCOMPARE(r.value(QStringLiteral("t")), QVariant(QTime(9, 5)));
        QCOMPARE(r.value(QStringLiteral("ts")), QVariant(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 30))));
        // CHAR(5) holding '9.05' comes back as four characters, with no trailing pad.
        QCOMPARE(r.value(QStringLiteral("c")), QVariant(QStringLiteral("9.05")));
        QCOMPARE(r.value(QStringLiteral("v")), QVariant(QStringLiteral("l'anno è già")));
        QCOMPARE(r.value(QStringLiteral("x")).toDouble(), 12.34);
        QCOMPARE(r.value(QStringLiteral("f")).toDouble(), 0.5);
        QCOMPARE(r.value(QStringLiteral("o")), QVariant(true));
        // declaredWidth gives the character length of CHAR and VARCHAR columns, and 0 for an
        // integer column.
        QCOMPARE(r.declaredWidth(QStringLiteral("c")), 5);
        QCOMPARE(r.declaredWidth(QStringLiteral("v")), 30);
        QCOMPARE(r.declaredWidth(QStringLiteral("n")), 0);

        r.next();
        QVERIFY(!r.eof());
        for (int c = 0; c < r.columnCount(); ++c) {
            // isNull and value take an explicit row index here, row 1, the all-NULL row.
            QVERIFY2(r.isNull(1, c), qPrintable(r.columnName(c)));
            QVERIFY(r.value(1, c).isNull());
        }
        r.next();
        QVERIFY(r.eof());
        // Once eof is reached, reading by name throws. An unknown column name throws as well.
        QVERIFY_THROWS_EXCEPTION(velmora::Error, r.value(QStringLiteral("n")));
        QVERIFY_THROWS_EXCEPTION(velmora::Error, (void)r.declaredWidth(QStringLiteral("nessuna")));
    }

    void emptyResultIsAtEnd()
    {
        // No rows match, but the column list is still known from the statement.
        m_dm->open(typed(), QStringLiteral("select * from tipi where n = -1"));
        QVERIFY(typed().isOpen());
        QCOMPARE(typed().rowCount(), 0);
        QVERIFY(typed().eof());
        QCOMPARE(typed().columnCount(), 11);
    }

    void reopenSeesCommittedChanges()
    {
        const QString sql = QStringLiteral("select data, ora, scadenza, mail, letto, pc, id from scadenze WHERE ")
                            + m_dm->pcFilter() + QStringLiteral(" ORDER BY data,ora");
        m_dm->open(m_dm->t_sca, sql);
        QCOMPARE(m_dm->t_sca.rowCount(), 3);
        QCOMPARE(m_dm->t_sca.sql(), sql);
        const auto other = m_db->connect(QStringLiteral("10.0.0.8"));
        other->run(QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('03/01/2027', '10.00', 'Nuova', 'tutti')"));
        // reopen runs the stored sql again unchanged, which takes the count from 3 to 4.
        m_dm->reopen(m_dm->t_sca);
        QCOMPARE(m_dm->t_sca.rowCount(), 4);
        QCOMPARE(m_dm->t_sca.sql(), sql);
    }

    void locate_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<QString>("found");   // scadenza of the row found, empty: none

        // Rows are ordered by id: Consiglio (1), Collegio (2), CONSIGLIO (3). locate starts from
        // row 2.
        QTest::newRow("one column, exact") << "scadenza" << QVariantList{QStringLiteral("CONSIGLIO")} << false << "CONSIGLIO";
        QTest::newRow("one column, exact, other case") << "scadenza" << QVariantList{QStringLiteral("collegio")} << false << "";
        // Both Consiglio and CONSIGLIO match. The first by id is found even though the current row
        // is 2, so the search starts from the top.
        QTest::newRow("one column, ignoring case") << "scadenza" << QVariantList{QStringLiteral("consiglio")} << true << "Consiglio";
        QTest::newRow("several columns") << "data;ora" << QVariantList{QDate(2027, 1, 10), QStringLiteral("09.30")} << false << "Collegio";
        // Column names are split on ';' and blanks around them are ignored.
        QTest::newRow("several columns with blanks") << "data; ora ;pc" << QVariantList{QDate(2027, 2, 11), QStringLiteral("08.00"), QStringLiteral("10.0.0.7")} << false << "CONSIGLIO";
        QTest::newRow("several columns, none") << "data;ora" << QVariantList{QDate(2027, 2, 11), QStringLiteral("09.30")} << false << "";
        QTest::newRow("whole number") << "id" << QVariantList{qlonglong(2)} << false << "Collegio";
        // No insert sets mail, and an invalid QVariant matches it, so the first row by id is
        // found.
        QTest::newRow("null matches null") << "mail" << QVariantList{QVariant()} << false << "Consiglio";
    }

    void locate()
    {
        QFETCH(QString, columns);
        QFETCH(QVariantList, values);
        QFETCH(bool, ignoreCase);
        QFETCH(QString, found);
        m_dm->open(m_dm->t_sca, QStringLiteral("select data, ora, scadenza, mail, letto, pc, id from scadenze ORDER BY id"));
        m_dm->t_sca.setRow(2);
        // Returns whether a row matched. A match also moves the current row to it.
        QCOMPARE(m_dm->t_sca.locate(columns, values, ignoreCase), !found.isEmpty());
        if (found.isEmpty())
            QCOMPARE(m_dm->t_sca.row(), 2);   // no match: the row stays
        else
            QCOMPARE(m_dm->t_sca.value(QStringLiteral("scadenza")).toString(), found);
    }

    void locateWithWrongArity()
    {
        m_dm->open(m_dm->t_sca, QStringLiteral("select * from scadenze"));
        // Two columns with one value throws before anything is searched.
        QVERIFY_THROWS_EXCEPTION(velmora::Error, m_dm->t_sca.locate(QStringLiteral("data;ora"), {QDate()}, false));
    }

    void bookmarks()
    {
        m_dm->open(m_dm->t_sca, QStringLiteral("select scadenza from scadenze ORDER BY id"));
        fb::ResultSet &r = m_dm->t_sca;
        // After open the set stands on row 0, so next moves to Collegio.
        r.next();
        const fb::ResultSet::Bookmark mark = r.bookmark();
        r.first();
        QCOMPARE(r.value(QStringLiteral("scadenza")).toString(), QStringLiteral("Consiglio"));
        r.gotoBookmark(mark);
        QCOMPARE(r.value(QStringLiteral("scadenza")).toString(), QStringLiteral("Collegio"));
    }

    void failedOpenLeavesItClosed()
    {
        m_dm->open(m_dm->t_par, QStringLiteral("select * from tipi"));
        // The failed open throws fb::Error and leaves t_par closed with no rows, though it keeps
        // the failing sql.
        QVERIFY_THROWS_EXCEPTION(fb::Error, m_dm->open(m_dm->t_par, QStringLiteral("select * from nessuna")));
        QVERIFY(!m_dm->t_par.isOpen());
        QCOMPARE(m_dm->t_par.rowCount(), 0);
        QCOMPARE(m_dm->t_par.sql(), QStringLiteral("select * from nessuna"));
    }

    // The open set reads n≤6 ordered by d, t, n: b(2, NULL time), a(1), c(3), d(4), e(5), f(6).
    // Rows g(7, ties with c) and h(8, all NULL) only come in through merges.
    void dropAndMerge_data()
    {
        QTest::addColumn<QString>("standing");       // the text of the current row before; empty: past the end
        QTest::addColumn<QList<qint64>>("dropped");  // the numbers dropped
        QTest::addColumn<QString>("merged");         // the rows merged in: a WHERE on the table
        QTest::addColumn<QString>("after");          // the current row's text after; empty: past the end
        QTest::newRow("one changed ahead of the current row") << "c" << QList<qint64>{5} << "n = 5" << "c";
        // Dropping the current row c moves the position to the next row, d.
        QTest::newRow("the current row dropped: the next one") << "c" << QList<qint64>{3} << "n = -1" << "d";
        QTest::newRow("the last row dropped: past the end") << "f" << QList<qint64>{6} << "n = -1" << "";
        // h goes first because of its NULLs. g goes after c, the row it ties with on d and t. Both
        // land before d, which stays current.
        QTest::newRow("merged before the current row, a null first") << "d" << QList<qint64>{} << "n in (7, 8)" << "d";
        QTest::newRow("past the end stays there") << "" << QList<qint64>{1, 4} << "n in (7, 8)" << "";
    }
    // The rows stay in the order of their columns (dates, then texts, nulls
    // first, a new row after those equal to it), as a fresh read in that
    // order gives them; the current row stays on its row.
    void dropAndMerge()
    {
        QFETCH(QString, standing);
        QFETCH(QList<qint64>, dropped);
        QFETCH(QString, merged);
        QFETCH(QString, after);
        m_db->exec({QStringLiteral("CREATE TABLE righe (n INTEGER, d DATE, t VARCHAR(5), x VARCHAR(10))"),
                    QStringLiteral("INSERT INTO righe VALUES (1, '01/01/2027', '08.00', 'a')"),
                    QStringLiteral("INSERT INTO righe VALUES (2, '01/01/2027', NULL, 'b')"),
                    QStringLiteral("INSERT INTO righe VALUES (3, '01/02/2027', '08.00', 'c')"),
                    QStringLiteral("INSERT INTO righe VALUES (4, '01/02/2027', '09.00', 'd')"),
                    QStringLiteral("INSERT INTO righe VALUES (5, '01/03/2027', '10.00', 'e')"),
                    QStringLiteral("INSERT INTO righe VALUES (6, '01/04/2027', '10.00', 'f')"),
                    QStringLiteral("INSERT INTO righe VALUES (7, '01/02/2027', '08.00', 'g')"),
                    QStringLiteral("INSERT INTO righe VALUES (8, NULL, NULL, 'h')")});
        fb::ResultSet &list = typed();
        m_dm->open(list, QStringLiteral("select n, d, t, x from righe where n <= 6 order by d, t, n"));
        if (standing.isEmpty())
            list.setRow(list.rowCount());
        else
            QVERIFY(list.locate(QStringLiteral("x"), {standing}, false));
        const std::vector<qint64> values(dropped.cbegin(), dropped.cend());
        // dropRows matches the listed numbers against column 0, n, and returns how many rows it
        // dropped.
        QCOMPARE(list.dropRows(0, values), int(values.size()));
        fb::ResultSet in;
        m_dm->open(in, QStringLiteral("select n, d, t, x from righe where ") + merged);
        // The {1, 2} passed are the positions of d and t in the select list. A merged row goes
        // after the rows equal to it on these.
        list.mergeRows(in, {1, 2});

        // Starting with -1 keeps the IN list from ever being empty.
        QStringList numbers{QStringLiteral("-1")};
        for (int r = 0; r < list.rowCount(); ++r)
            numbers << list.value(r, 0).toString();
        fb::ResultSet fresh;
        // The extra n in this order breaks ties the way the merge places new rows. g(7) comes
        // after c(3).
        m_dm->open(fresh, QStringLiteral("select n, d, t, x from righe where n in (%1) order by d, t, n")
                              .arg(numbers.join(QLatin1Char(','))));
        QCOMPARE(list.texts(QStringLiteral("x")), fresh.texts(QStringLiteral("x")));
        // An empty expected text means the position must be past the end.
        QCOMPARE(list.eof() ? QString() : list.value(QStringLiteral("x")).toString(), after);
    }
};

// Only database result sets are tested here, so no GUI application is made.
QTEST_GUILESS_MAIN(TestResultSet)
#include "test_resultset.moc"
