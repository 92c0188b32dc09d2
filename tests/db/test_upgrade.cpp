// Databases of earlier versions are brought up to date on connecting.
#include "OlderDatabase.h"
#include "TempDatabase.h"
#include "db/ChangeCounter.h"
#include "db/Fdm.h"
#include "db/Identity.h"
#include "db/Revisions.h"
#include "db/Statements.h"
#include "db/Upgrade.h"
#include "fb/Attachment.h"
#include "fb/Transaction.h"

#include <QtTest>

using namespace velmora;

namespace {

// The settings table as the oldest shown shape made it, with seven columns. Counting on from here,
// alterParametri adds 3, copySettings 2, mailConsent 2 and addSignIn 10, which gives the 24
// columns steps() expects.
const QString createParametri = QStringLiteral(
    "CREATE TABLE PARAMETRI (SMTP VARCHAR(50), PORTA_SMTP CHAR(5), USER_NAME VARCHAR(50), PW VARCHAR(20), "
    "MAIL_MITT VARCHAR(50), NOME_MITT VARCHAR(100), IND_MAIL VARCHAR(1000));");
// Without this row the table would be empty. steps() wants exactly one row after every upgrade,
// and newSettingsRow reads 25 back from PORTA_SMTP.
const QString insertParametri = QStringLiteral("INSERT INTO parametri(porta_smtp) VALUES('25')");
// This is the first step a database with only the seven columns (parametri7) expects on
// connecting.
const QString alterParametri = QStringLiteral(
    "ALTER TABLE PARAMETRI ADD OGGETTO VARCHAR(150), ADD MSG_INIZIO VARCHAR(1000), ADD MSG_FINE VARCHAR(1000)");
// It has no default, so a database gaining this column leaves it null. plainConsent relies on
// that: sending in clear stays unticked until someone sets it.
const QString addPlain = QStringLiteral("ALTER TABLE PARAMETRI ADD INVIO_IN_CHIARO CHAR(1)");
const QString addTls = QStringLiteral("ALTER TABLE PARAMETRI ADD TLS_VISTO VARCHAR(60)");
// The consent to send in clear and the server that offered TLS.
const QStringList mailConsent{addPlain, addTls};
// The sign-in with a provider: its settings and tokens, together.
const QString addSignIn = QStringLiteral(
    "ALTER TABLE PARAMETRI ADD ACCESSO_POSTA VARCHAR(10), ADD OAUTH_CLIENT_ID VARCHAR(200), "
    "ADD OAUTH_SEGRETO VARCHAR(200), ADD OAUTH_TENANT VARCHAR(100), ADD OAUTH_URL_AUTORIZZA VARCHAR(300), "
    "ADD OAUTH_URL_TOKEN VARCHAR(300), ADD OAUTH_AMBITO VARCHAR(300), "
    "ADD OAUTH_RINNOVO VARCHAR(6000) CHARACTER SET OCTETS, ADD OAUTH_ACCESSO VARCHAR(12000) CHARACTER SET OCTETS, "
    "ADD OAUTH_SCADENZA TIMESTAMP");
// The consent columns come before the sign-in ones, as they do in every expected list; since the
// upgrade's list is compared whole, swapping them would fail every row.
const QStringList mailColumns = mailConsent + QStringList{addSignIn};
// For scadenze6 this is the only step on connecting that touches the deadlines' own columns. The
// widening and the key come after connecting.
const QString addMail = QStringLiteral("ALTER TABLE SCADENZE ADD MAIL VARCHAR(50)");
// The daily copy's time and the copies kept, with their defaults also on the row there.
const QStringList copySettings{
    QStringLiteral("ALTER TABLE PARAMETRI ADD ORA_COPIA CHAR(5) DEFAULT '13.00', ADD COPIE_TENUTE INTEGER DEFAULT 14"),
    QStringLiteral("UPDATE parametri SET ora_copia='13.00', copie_tenute=14 WHERE ora_copia IS NULL")};
// Expected after connecting, not on connecting, as the annuali4 rows show. The text goes from 100
// to 250, which rowsSurvive checks with a 250-character string.
const QString alterAnnuali = QStringLiteral("ALTER TABLE ANNUALI ADD ORA CHAR(5), ALTER COLUMN SCADENZA TYPE VARCHAR(250)");
// Also after connecting. For scadenze6 the text goes from VARCHAR(100) to 250; for a current table
// the upgrade does not expect it.
const QString widenScadenze = QStringLiteral("ALTER TABLE SCADENZE ALTER COLUMN SCADENZA TYPE VARCHAR(250)");
// The order is sequence, column, then trigger, because the trigger refers to both. The trigger
// fills ID only when an insert brings none, so the three-column insert of an older copy still gets
// a key. Rows already there are numbered only by numberMessaggi.
const QStringList keyMessaggi{
    QStringLiteral("CREATE SEQUENCE GEN_MESSAGGI_ID"), QStringLiteral("ALTER TABLE MESSAGGI ADD ID INTEGER"),
    QStringLiteral("CREATE TRIGGER MESSAGGI_BI FOR MESSAGGI ACTIVE BEFORE INSERT POSITION 0 AS "
                   "BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = NEXT VALUE FOR GEN_MESSAGGI_ID; END")};
// A null PC does not clash in this key: the third row of "scadenze unkeyed" has a null
// workstation, and the key is still added over it.
const QString keyScadenze = QStringLiteral("ALTER TABLE SCADENZE ADD CONSTRAINT UQ_SCADENZE UNIQUE (DATA, ORA, PC)");
// Lets a piece start from the current deadlines without their key, then put rows or another
// constraint in its place.
const QString dropKeyScadenze = QStringLiteral("ALTER TABLE scadenze DROP CONSTRAINT uq_scadenze");
// Every deadline made here has the same date, time and text, so two with the same workstation
// break keyScadenze. A null QString gives SQL NULL without quotes; deadline("tutti") ends in
// 'Collegio', 'tutti').
QString deadline(const QString &pc)
{
    return QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('2027-03-01', '10.00', 'Collegio', %1)")
        .arg(pc.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + pc + QLatin1Char('\''));
}
// Reads the counter through changeCounter::reading() and takes the first column of the first row.
// The tests only compare it before and after a change, never as an absolute number.
qint64 counter(Tdm &dm)
{
    fb::ResultSet value;
    dm.open(value, changeCounter::reading());
    return value.value(0, 0).toLongLong();
}

// Returns the id of the first deadline whose text equals the given one exactly. steps() uses it to
// hold the deadline it has just inserted.
qint64 idOf(Tdm &dm, const QString &text)
{
    fb::ResultSet row;
    dm.open(row, QStringLiteral("select id from scadenze where scadenza='") + text + QLatin1Char('\''));
    return row.value(0, 0).toLongLong();
}

// The database's name of earlier versions, without the key that allows it one row.
const QString createIdentita = QStringLiteral("CREATE TABLE IDENTITA (UID VARCHAR(36) NOT NULL)");
// The delete must come first: it keeps only the row with the least UID, so the unique key on UNA
// can be added. With 'b' and 'a' inserted, MIN is 'a' and 'b' goes. The CHECK fixes UNA at 1, so
// with the unique key only one row can exist.
const QStringList identitaOneRow{
    QStringLiteral("DELETE FROM IDENTITA WHERE UID > (SELECT MIN(UID) FROM IDENTITA)"),
    QStringLiteral("ALTER TABLE IDENTITA ADD UNA SMALLINT DEFAULT 1 NOT NULL, ADD CONSTRAINT UQ_IDENTITA UNIQUE (UNA), "
                   "ADD CONSTRAINT CK_IDENTITA CHECK (UNA = 1)")};
// The last statement carries over only deadlines seen by 'tutti'; a deadline of a single
// workstation keeps its seen state in LETTO alone. The two triggers remove a deadline's marks when
// it is deleted or when its LETTO stops being 'S'.
const QStringList seenMarks{
    QStringLiteral("CREATE TABLE SCADENZE_VISTE (ID_SCADENZA INTEGER NOT NULL, PC VARCHAR(20) NOT NULL, "
                   "CONSTRAINT PK_SCADENZE_VISTE PRIMARY KEY (ID_SCADENZA, PC))"),
    QStringLiteral("CREATE TRIGGER SCADENZE_VISTE_AD FOR SCADENZE ACTIVE AFTER DELETE POSITION 10 AS "
                   "BEGIN DELETE FROM SCADENZE_VISTE WHERE ID_SCADENZA = OLD.ID; END"),
    QStringLiteral("CREATE TRIGGER SCADENZE_VISTE_AU FOR SCADENZE ACTIVE AFTER UPDATE POSITION 10 AS "
                   "BEGIN IF (NEW.LETTO IS DISTINCT FROM 'S') THEN DELETE FROM SCADENZE_VISTE WHERE ID_SCADENZA = OLD.ID; END"),
    QStringLiteral("INSERT INTO SCADENZE_VISTE (ID_SCADENZA, PC) SELECT ID, 'tutti' FROM SCADENZE WHERE PC = 'tutti' "
                   "AND LETTO = 'S'")};
// The queue as the current shape makes it: the same columns that oldMailQueue reaches through
// mailSending, plus the index on STATO.
const QStringList mailQueue{
    QStringLiteral("CREATE TABLE INVII_MAIL (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                   "ID_SCADENZA INTEGER NOT NULL, DATA DATE NOT NULL, ORA CHAR(5) NOT NULL, SCADENZA VARCHAR(250), "
                   "MAIL VARCHAR(50), PC VARCHAR(20), STATO VARCHAR(20) NOT NULL, CREATA TIMESTAMP NOT NULL, "
                   "TENTATA TIMESTAMP, TENTATIVI INTEGER DEFAULT 0 NOT NULL, RISPOSTA VARCHAR(1000), "
                   "CREATA_UTC TIMESTAMP, TENTATA_UTC TIMESTAMP, MESSAGE_ID VARCHAR(250), PC_INVIO VARCHAR(20), "
                   "CONSTRAINT UQ_INVII_MAIL UNIQUE (ID_SCADENZA, DATA, ORA))"),
    QStringLiteral("CREATE INDEX IX_INVII_MAIL_STATO ON INVII_MAIL (STATO)")};
// The log of the alarms shown.
const QStringList alarmLog{
    QStringLiteral("CREATE TABLE AVVISI (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, CHIAVE VARCHAR(50) NOT NULL, "
                   "ID_SCADENZA INTEGER NOT NULL, DATA DATE NOT NULL, ORA CHAR(5) NOT NULL, SCADENZA VARCHAR(250), "
                   "PC VARCHAR(20) NOT NULL, UTENTE VARCHAR(35), MOSTRATO TIMESTAMP NOT NULL, MODO VARCHAR(30) NOT NULL, "
                   "RISPOSTA VARCHAR(40), RISPOSTA_ORA TIMESTAMP, CONSTRAINT UQ_AVVISI UNIQUE (CHIAVE))"),
    QStringLiteral("CREATE INDEX IX_AVVISI_SCADENZA ON AVVISI (ID_SCADENZA)"),
    QStringLiteral("CREATE DESCENDING INDEX IX_AVVISI_MOSTRATO ON AVVISI (MOSTRATO)")};
// The queue of the version before: moments as the clock showed them, no
// Message-ID, no workstation sending.
const QString oldMailQueue = QStringLiteral(
    "CREATE TABLE INVII_MAIL (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
    "ID_SCADENZA INTEGER NOT NULL, DATA DATE NOT NULL, ORA CHAR(5) NOT NULL, SCADENZA VARCHAR(250), "
    "MAIL VARCHAR(50), PC VARCHAR(20), STATO VARCHAR(12) NOT NULL, CREATA TIMESTAMP NOT NULL, "
    "TENTATA TIMESTAMP, TENTATIVI INTEGER DEFAULT 0 NOT NULL, RISPOSTA VARCHAR(1000), "
    "CONSTRAINT UQ_INVII_MAIL UNIQUE (ID_SCADENZA, DATA, ORA))");
// Adds the four columns missing from oldMailQueue and widens STATO from 12 to 20. That is why
// 'forse inviata', 13 characters, can be stored in steps().
const QString mailSending = QStringLiteral(
    "ALTER TABLE INVII_MAIL ADD CREATA_UTC TIMESTAMP, ADD TENTATA_UTC TIMESTAMP, ADD MESSAGE_ID VARCHAR(250), "
    "ADD PC_INVIO VARCHAR(20), ALTER COLUMN STATO TYPE VARCHAR(20)");
// The change counter of the deadlines and the index of the messages.
const QStringList counterStatements{
    QStringLiteral("CREATE SEQUENCE GEN_SCADENZE_MODIFICHE"),
    QStringLiteral("CREATE TRIGGER SCADENZE_MODIFICHE FOR SCADENZE ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 20 AS "
                   "DECLARE n BIGINT; BEGIN IF (UPDATING) THEN BEGIN IF (NEW.ID IS DISTINCT FROM OLD.ID OR "
                   "NEW.DATA IS DISTINCT FROM OLD.DATA OR NEW.ORA IS DISTINCT FROM OLD.ORA OR "
                   "NEW.SCADENZA IS DISTINCT FROM OLD.SCADENZA OR NEW.MAIL IS DISTINCT FROM OLD.MAIL OR "
                   "NEW.LETTO IS DISTINCT FROM OLD.LETTO OR NEW.PC IS DISTINCT FROM OLD.PC) THEN "
                   "n = GEN_ID(GEN_SCADENZE_MODIFICHE, 1); END ELSE n = GEN_ID(GEN_SCADENZE_MODIFICHE, 1); END")};
// steps() reads rdb$index_segments to check that this index covers PC and nothing else.
const QString indexMessaggi = QStringLiteral("CREATE INDEX IX_MESSAGGI_PC ON MESSAGGI (PC)");
// whileAnOlderCopyWorks expects this index only once the older copy holding a deadline has
// disconnected, together with revisions::creation().
const QString indexScadenze = QStringLiteral("CREATE INDEX IX_SCADENZE_DATA_ORA ON SCADENZE (DATA, ORA)");
// Numbers the rows that came before the trigger. In "messages not numbered" the key and trigger
// already exist, so only this and the index are expected.
const QString numberMessaggi = QStringLiteral("UPDATE MESSAGGI SET ID = NEXT VALUE FOR GEN_MESSAGGI_ID WHERE ID IS NULL");
// Has no ID column, so each piece built on it needs keyMessaggi before messages are keyed.
const QString oldMessaggi = QStringLiteral("CREATE TABLE messaggi (pc VARCHAR(20), messaggio VARCHAR(2000), utente VARCHAR(35))");
// As an older copy of the program writes a message: three columns.
QString oldInsert(const QString &pc, const QString &text)
{
    // The workstation and text go into the SQL as they are, so they must hold no quote.
    return QStringLiteral("INSERT INTO messaggi(pc,messaggio,utente) VALUES('") + pc + QStringLiteral("', '") + text
        + QStringLiteral("','Anna')");
}

// Each old piece replaces its current table in a fresh database.
QStringList oldPieces(const QStringList &pieces)
{
    // Statements run in the order listed. Each drop therefore comes before the create that reuses
    // its name, and a trigger is dropped before the table it refers to.
    QStringList sql;
    // Before each deadline's UID and revision and the table of those deleted
    // (which use the change counter's sequence).
    if (pieces.contains(QLatin1String("no revisions")) || pieces.contains(QLatin1String("no change counter")))
        sql << test::withoutRevisions();
    // Before the change counter and the index of the messages.
    if (pieces.contains(QLatin1String("no change counter")))
        sql << QStringLiteral("DROP TRIGGER scadenze_modifiche") << QStringLiteral("DROP SEQUENCE gen_scadenze_modifiche")
            << QStringLiteral("DROP INDEX ix_messaggi_pc");
    // Before the tables of each workstation's seen marks and of the mail queue.
    if (pieces.contains(QLatin1String("no alarm tables")) || pieces.contains(QLatin1String("no alarm log")))
        sql << QStringLiteral("DROP TABLE avvisi");
    // "no alarm tables" has already dropped avvisi through the test above. scadenze_viste goes
    // only after both triggers that delete from it.
    if (pieces.contains(QLatin1String("no alarm tables")))
        sql << QStringLiteral("DROP TABLE invii_mail") << QStringLiteral("DROP TRIGGER scadenze_viste_ad")
            << QStringLiteral("DROP TRIGGER scadenze_viste_au") << QStringLiteral("DROP TABLE scadenze_viste");
    // Rebuilds the queue in its older shape with one waiting row, so mailSending has to alter a
    // table that holds data. Firebird reads '12/10/2026' as month/day, which is 10 December 2026.
    if (pieces.contains(QLatin1String("mail queue of the version before")))
        sql << QStringLiteral("DROP TABLE invii_mail") << oldMailQueue
            << QStringLiteral("INSERT INTO invii_mail (id_scadenza, data, ora, scadenza, mail, pc, stato, creata, tentata) "
                              "VALUES (1, '12/10/2026', '10.30', 'Collegio', 'a@scuola.example', '10.0.0.1', "
                              "'in attesa', '2026-12-10 10:30:00', '2026-12-10 10:30:00')");
    // The six-column deadlines: no MAIL, and a text of 100.
    if (pieces.contains(QLatin1String("scadenze6"))) {
        // Identity column: rows inserted later without id still get one.
        sql << QStringLiteral("DROP TABLE scadenze")
            << QStringLiteral("CREATE TABLE scadenze (id INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
                              " data DATE, ora CHAR(5), scadenza VARCHAR(100), letto CHAR(1), pc VARCHAR(20))");
    }
    // The trigger belongs to annuali, so it is dropped before the table. The old table has no ORA,
    // and its text is 100.
    if (pieces.contains(QLatin1String("annuali4"))) {
        sql << QStringLiteral("DROP TRIGGER annuali_bi") << QStringLiteral("DROP TABLE annuali")
            << QStringLiteral("CREATE TABLE annuali (id INTEGER NOT NULL PRIMARY KEY, giorno INTEGER, mese INTEGER,"
                              " scadenza VARCHAR(100))");
    }
    // Old messages without rows.
    if (pieces.contains(QLatin1String("messaggi3")))
        sql << QStringLiteral("DROP TABLE messaggi") << oldMessaggi;
    // Two messages from two workstations, neither with an ID; messagesKeyed expects them to be
    // numbered along with a third written later.
    if (pieces.contains(QLatin1String("messaggi3 with rows")))
        sql << QStringLiteral("DROP TABLE messaggi") << oldMessaggi << oldInsert(QStringLiteral("10.0.0.1"), QStringLiteral("Ciao"))
            << oldInsert(QStringLiteral("10.0.0.2"), QStringLiteral("Ciao"));
    // The key added on an earlier start whose numbering of the rows failed.
    if (pieces.contains(QLatin1String("messaggi unnumbered")))
        sql << QStringLiteral("DROP TABLE messaggi") << oldMessaggi << oldInsert(QStringLiteral("10.0.0.1"), QStringLiteral("Ciao"))
            << keyMessaggi[0] << keyMessaggi[1] << keyMessaggi[2];
    // Deadlines of a database made before their key, with rows that allow
    // it, with rows that break it, or with the same key under another name.
    if (pieces.contains(QLatin1String("scadenze unkeyed")))
        sql << dropKeyScadenze << deadline(QStringLiteral("tutti")) << deadline(QStringLiteral("10.0.0.1"))
            << deadline(QString());
    // Two identical deadlines for 'tutti' make the key impossible; the upgrade is expected to
    // leave them and add nothing.
    if (pieces.contains(QLatin1String("scadenze clashing")))
        sql << dropKeyScadenze << deadline(QStringLiteral("tutti")) << deadline(QStringLiteral("tutti"));
    // A unique constraint on the same three columns in another order.
    if (pieces.contains(QLatin1String("scadenze keyed otherwise")))
        sql << dropKeyScadenze << QStringLiteral("ALTER TABLE scadenze ADD CONSTRAINT uq_vecchia UNIQUE (pc, ora, data)");
    // The key's name is already used on other columns, so the upgrade cannot add UQ_SCADENZE. The
    // one deadline then lets deadlinesKeyed count 2 after a second is stored.
    if (pieces.contains(QLatin1String("scadenze name taken")))
        sql << dropKeyScadenze << QStringLiteral("ALTER TABLE scadenze ADD CONSTRAINT uq_scadenze UNIQUE (id, data, ora)")
            << deadline(QStringLiteral("tutti"));
    // The upgrade is then expected to run identityCreation() in full.
    if (pieces.contains(QLatin1String("without identity")))
        sql << QStringLiteral("DROP TABLE identita");
    // Two rows, 'b' then 'a', and no key: what identitaOneRow has to reduce to one.
    if (pieces.contains(QLatin1String("identity of earlier versions")))
        sql << QStringLiteral("DROP TABLE identita") << createIdentita << QStringLiteral("INSERT INTO identita VALUES ('b')")
            << QStringLiteral("INSERT INTO identita VALUES ('a')");
    // Only the seven oldest columns and their row.
    if (pieces.contains(QLatin1String("parametri7")))
        sql << createParametri << insertParametri;
    // The settings table at its full shape. The fresh database has none, since "new database"
    // expects to create it on connecting.
    if (pieces.contains(QLatin1String("current")))
        sql << createParametri << insertParametri << alterParametri << copySettings << mailColumns;
    // An empty list of pieces gives no statements, and the fresh database is used as it is.
    return sql;
}

} // namespace

class TestUpgrade : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the pieces of older shape, the statements expected on connecting and those
    // expected after connecting, each in order.
    void steps_data()
    {
        // The column order here must match the order of the << in every row.
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QStringList>("onConnect");
        QTest::addColumn<QStringList>("afterConnect");

        // Only the settings table is missing from a fresh database, so only it is made.
        QTest::newRow("new database") << QStringList{}
            << QStringList{createParametri, insertParametri, alterParametri} + copySettings + mailColumns
            << QStringList{};
        // Every older piece at once. The steps on connecting run from the settings table through
        // the messages' key, the new tables and the counter to revisions and identity. The
        // widening and the key of the deadlines wait until after connecting.
        QTest::newRow("oldest database")
            << QStringList{QStringLiteral("no change counter"), QStringLiteral("no alarm tables"), QStringLiteral("scadenze6"),
                           QStringLiteral("annuali4"), QStringLiteral("messaggi3"), QStringLiteral("without identity")}
            << QStringList{createParametri, insertParametri, addMail, alterParametri} + keyMessaggi + seenMarks + mailQueue
                   + alarmLog + copySettings + mailColumns + counterStatements
                   + QStringList{indexMessaggi, indexScadenze} + revisions::creation() + identityCreation()
            << QStringList{alterAnnuali, widenScadenze, keyScadenze};
        // The seen marks, the queue and the log are made in that order, and nothing else.
        QTest::newRow("without seen marks and mail queue")
            << QStringList{QStringLiteral("current"), QStringLiteral("no alarm tables")} << seenMarks + mailQueue + alarmLog
            << QStringList{};
        // Only avvisi is missing, so only the log's three statements run.
        QTest::newRow("without the alarm log")
            << QStringList{QStringLiteral("current"), QStringLiteral("no alarm log")} << alarmLog << QStringList{};
        // The queue keeps its row and gains its newer columns through one ALTER.
        QTest::newRow("mail queue of the version before")
            << QStringList{QStringLiteral("current"), QStringLiteral("mail queue of the version before")}
            << QStringList{mailSending} << QStringList{};
        // Key, trigger, numbering of the two old rows, then the index, in that order.
        QTest::newRow("messages without key, with rows")
            << QStringList{QStringLiteral("current"), QStringLiteral("messaggi3 with rows")}
            << keyMessaggi + QStringList{numberMessaggi, indexMessaggi} << QStringList{};
        // Key and trigger are already there, so only the numbering and the index remain.
        QTest::newRow("messages not numbered") << QStringList{QStringLiteral("current"), QStringLiteral("messaggi unnumbered")}
            << QStringList{numberMessaggi, indexMessaggi} << QStringList{};
        // Dropping the counter also removed the revisions, so both are made again, with the
        // messages' index in between.
        QTest::newRow("without the change counter")
            << QStringList{QStringLiteral("current"), QStringLiteral("no change counter")}
            << counterStatements + QStringList{indexMessaggi} + revisions::creation() << QStringList{};
        // Only the revisions are missing.
        QTest::newRow("without revisions") << QStringList{QStringLiteral("current"), QStringLiteral("no revisions")}
                                           << revisions::creation() << QStringList{};
        // Everything the settings gained after the seven columns, in the same order as for a new
        // database.
        QTest::newRow("settings without subject") << QStringList{QStringLiteral("parametri7")}
            << QStringList{alterParametri} + copySettings + mailColumns << QStringList{};
        // Nothing runs on connecting; the annual table is altered only after connecting.
        QTest::newRow("annual deadlines without time") << QStringList{QStringLiteral("current"), QStringLiteral("annuali4")}
            << QStringList{} << QStringList{alterAnnuali};
        // The index is made on connecting and the key after connecting, over rows that allow it.
        QTest::newRow("deadlines without key") << QStringList{QStringLiteral("current"), QStringLiteral("scadenze unkeyed")}
            << QStringList{indexScadenze} << QStringList{keyScadenze};
        // The index is still made, but the key is not, and no error stops the connection.
        QTest::newRow("deadlines breaking the key") << QStringList{QStringLiteral("current"), QStringLiteral("scadenze clashing")}
            << QStringList{indexScadenze} << QStringList{};
        // The name clash leaves the key out, as in the row above.
        QTest::newRow("deadlines with the key's name on other columns")
            << QStringList{QStringLiteral("current"), QStringLiteral("scadenze name taken")} << QStringList{indexScadenze} << QStringList{};
        // A unique key on the same columns under another name is taken as enough: nothing is added
        // after connecting.
        QTest::newRow("deadlines keyed otherwise") << QStringList{QStringLiteral("current"), QStringLiteral("scadenze keyed otherwise")}
            << QStringList{indexScadenze} << QStringList{};
        // The whole identity table is made again.
        QTest::newRow("without the database's name") << QStringList{QStringLiteral("current"), QStringLiteral("without identity")}
            << identityCreation() << QStringList{};
        // Only the reduction to one row runs; the table itself stays.
        QTest::newRow("the name of earlier versions, made twice")
            << QStringList{QStringLiteral("current"), QStringLiteral("identity of earlier versions")} << identitaOneRow
            << QStringList{};
        // Nothing runs on connecting or after it.
        QTest::newRow("current database") << QStringList{QStringLiteral("current")}
            << QStringList{} << QStringList{};
    }

    // Runs each row's upgrade, then checks the shape every row must reach whatever it started
    // from.
    void steps()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QStringList, onConnect);
        QFETCH(QStringList, afterConnect);
        test::TempDatabase db;
        // The pieces must be in place before connecting, because the upgrade under test looks at
        // the schema it finds.
        db.exec(oldPieces(pieces));
        const auto dm = db.connect(QStringLiteral("10.0.0.1"));
        // The first call returns the statements it ran; a second call must return none, which the
        // lines below check.
        QCOMPARE(upgradeOnConnect(*dm), onConnect);
        QCOMPARE(upgradeAfterConnect(*dm), afterConnect);
        // Once current, nothing more runs.
        QCOMPARE(upgradeOnConnect(*dm), QStringList{});
        QCOMPARE(upgradeAfterConnect(*dm), QStringList{});

        // 24 columns is the count worked out for createParametri plus every ALTER of the settings.
        dm->open(dm->t_par, QStringLiteral("select * from parametri"));
        QCOMPARE(dm->t_par.columnCount(), 24);
        QCOMPARE(dm->t_par.rowCount(), 1);
        dm->open(dm->t_ann, QStringLiteral("select * from annuali"));
        // Five columns: the four of annuali4 plus ORA.
        QCOMPARE(dm->t_ann.columnCount(), 5);
        QCOMPARE(dm->t_ann.declaredWidth(QStringLiteral("scadenza")), 250);
        dm->open(dm->t_sca, QStringLiteral("select * from scadenze"));
        QCOMPARE(dm->t_sca.columnCount(), 10);
        QCOMPARE(dm->t_sca.declaredWidth(QStringLiteral("scadenza")), 250);
        QCOMPARE(dm->t_sca.declaredWidth(QStringLiteral("mail")), 50);
        // No message may be left without a number after the upgrade.
        dm->open(dm->t_sms, QStringLiteral("select id from messaggi where id is null"));
        QCOMPARE(dm->t_sms.rowCount(), 0);
        dm->open(dm->t_sms, QStringLiteral("select trim(rdb$field_name) from rdb$index_segments "
                                           "where rdb$index_name = 'IX_MESSAGGI_PC'"));
        QCOMPARE(dm->t_sms.texts(QStringLiteral("trim")), QStringList{QStringLiteral("PC")});
        // The queue's rows stay, and take the longest state.
        dm->run(QStringLiteral("INSERT INTO invii_mail (id_scadenza, data, ora, stato, creata) VALUES "
                               "(2, '12/10/2026', '10.31', 'forse inviata', '2026-12-10 10:31:00')"));
        // Ordered by id, so last() is the row just inserted and not the one oldMailQueue left.
        dm->open(dm->t_sms, QStringLiteral("select stato from invii_mail order by id"));
        QCOMPARE(dm->t_sms.texts(QStringLiteral("stato")).last(), QStringLiteral("forse inviata"));
        // The counter moves with a change of the deadlines, not with a row
        // held to be edited.
        const qint64 before = counter(*dm);
        // The insert moves the counter by exactly one.
        dm->run(QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, pc) VALUES ('2027-04-01', '11.00', 'Nuova', '10.0.0.5')"));
        QCOMPARE(counter(*dm), before + 1);
        // blocca is given an update that writes id=id. The counter's trigger compares each listed
        // column with IS DISTINCT FROM, finds no difference and leaves the sequence alone; sblocca
        // must not move it either.
        QVERIFY(dm->blocca(QStringLiteral("UPDATE scadenze SET id=id WHERE ID="), idOf(*dm, QStringLiteral("Nuova"))));
        dm->sblocca(QStringLiteral("1"));
        QCOMPARE(counter(*dm), before + 1);
    }

    // Each change is tried on a database made current and on one whose counter the upgrade has
    // just made, with the number of steps the counter must move.
    void counterMoves_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("moves");
        const QStringList fresh{QStringLiteral("current")};
        const QStringList older{QStringLiteral("current"), QStringLiteral("no change counter")};
        const QString id = QStringLiteral(" WHERE scadenza='Collegio'");
        // The pairs deduce const char* and QStringList, so name goes straight into the %s of
        // addRow.
        for (const auto &[name, pieces] : {std::pair{"new", fresh}, std::pair{"upgraded", older}}) {
            // The lambda returns the row after the pieces are streamed, so each call goes on with
            // the change and the moves in column order.
            const auto row = [&](const char *what) -> QTestData & { return QTest::addRow("%s: %s", name, what) << pieces; };
            row("insert") << deadline(QStringLiteral("10.0.0.5")) << 1;
            row("text changed") << QStringLiteral("UPDATE scadenze SET scadenza='Collegio docenti'") + id << 1;
            // LETTO goes from null to 'S', which IS DISTINCT FROM counts as a change.
            row("marked seen") << QStringLiteral("UPDATE scadenze SET letto='S'") + id << 1;
            row("moved to another workstation") << QStringLiteral("UPDATE scadenze SET pc='10.0.0.5'") + id << 1;
            // Both values equal the ones stored, so no compared column differs and the counter
            // stays.
            row("same values written again") << QStringLiteral("UPDATE scadenze SET scadenza='Collegio', pc=pc") + id << 0;
            // A delete always counts: the trigger's ELSE branch covers insert and delete alike.
            row("delete") << QStringLiteral("DELETE FROM scadenze") + id << 1;
            // festivita has no counter trigger.
            row("a row elsewhere") << QStringLiteral("INSERT INTO festivita (giorno, mese, festa) VALUES (25, 12, 'Natale')")
                                   << 0;
        }
    }

    // Whichever copy of the program changes a deadline, and however.
    void counterMoves()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QString, change);
        QFETCH(int, moves);
        test::TempDatabase db;
        // The 'tutti' deadline is the row every change in the data rows targets through
        // scadenza='Collegio'.
        db.exec(oldPieces(pieces) + QStringList{deadline(QStringLiteral("tutti"))});
        const auto dm = db.connect(QStringLiteral("10.0.0.1"));
        // Only the step on connecting makes the counter, so it is enough here.
        upgradeOnConnect(*dm);
        const qint64 before = counter(*dm);
        dm->run(change);
        QCOMPARE(counter(*dm), before + moves);
    }

    // Every message has its own key, those written before the upgrade and
    // those that older copies go on writing with their three columns.
    void messagesKeyed()
    {
        test::TempDatabase db;
        // Two old messages, then after the upgrade a third written the older way.
        db.exec(oldPieces({QStringLiteral("current"), QStringLiteral("messaggi3 with rows")}));
        const auto dm = db.connect(QStringLiteral("10.0.0.1"));
        upgradeOnConnect(*dm);
        // Gives no ID; the trigger from keyMessaggi has to supply it.
        dm->run(oldInsert(QStringLiteral("10.0.0.3"), QStringLiteral("Ciao")));
        dm->open(dm->t_sms, QStringLiteral("select pc, id from messaggi order by id"));
        QCOMPARE(dm->t_sms.rowCount(), 3);
        QStringList pcs;
        QSet<qlonglong> ids;
        for (int r = 0; r < 3; ++r) {
            pcs << dm->t_sms.value(r, 0).toString();
            QVERIFY(!dm->t_sms.isNull(r, 1));
            ids << dm->t_sms.value(r, 1).toLongLong();
        }
        QCOMPARE(pcs, (QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3")}));
        // The set would be smaller if any two messages shared an id.
        QCOMPARE(ids.size(), 3);
    }

    // Each row gives a piece, whether the second 'tutti' deadline must be refused, and the
    // deadlines counted afterwards.
    void deadlinesKeyed_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("rows");
        // Three rows from "scadenze unkeyed"; the new one clashes with the 'tutti' row and is
        // refused, so three remain.
        QTest::newRow("key added") << QStringLiteral("scadenze unkeyed") << true << 3;
        // The two clashing rows stay and the third is stored, since there is no key to refuse it.
        QTest::newRow("rows breaking it kept, no key") << QStringLiteral("scadenze clashing") << false << 3;
        // The key could not be added: the next change is stored all the same.
        QTest::newRow("name taken, no key") << QStringLiteral("scadenze name taken") << false << 2;
    }
    // With the key, a second deadline on the same date, time and
    // workstation is refused.
    void deadlinesKeyed()
    {
        QFETCH(QString, piece);
        QFETCH(bool, refused);
        QFETCH(int, rows);
        // Runs the full upgrade before the insert, since the key is added only after connecting.
        test::TempDatabase db;
        db.exec(oldPieces({QStringLiteral("current"), piece}));
        const auto dm = db.connect(QStringLiteral("10.0.0.1"));
        upgradeOnConnect(*dm);
        upgradeAfterConnect(*dm);
        bool failed = false;
        try {
            // deadline("tutti") always has the same date and time, so it clashes wherever a
            // 'tutti' row exists and the key is in place.
            dm->run(deadline(QStringLiteral("tutti")));
        } catch (const fb::Error &) {
            failed = true;
        }
        QCOMPARE(failed, refused);
        dm->open(dm->t_sca, QStringLiteral("select count(*) from scadenze"));
        QCOMPARE(dm->t_sca.value(0, 0).toLongLong(), qlonglong(rows));
    }

    // The page on screen was filled before this step: its lists keep their
    // statements and rows.
    void listsKeepTheirStatements()
    {
        test::TempDatabase db;
        db.exec({deadline(QStringLiteral("10.0.0.1")), deadline(QStringLiteral("10.0.0.9"))});
        const auto dm = db.connect(QStringLiteral("10.0.0.1"));
        upgradeOnConnect(*dm);
        const QString general = QStringLiteral(
            "select data, ora, scadenza, mail, letto, pc, id from scadenze WHERE (pc='tutti' OR pc='10.0.0.1') ORDER BY data,ora");
        const QString annual = QStringLiteral("select giorno, mese, ora, scadenza, id from annuali ORDER BY mese,giorno");
        // Opened between the two steps, as a page on screen would be.
        dm->open(dm->t_sca, general);
        dm->open(dm->t_ann, annual);
        upgradeAfterConnect(*dm);
        QCOMPARE(dm->t_sca.sql(), general);
        QCOMPARE(dm->t_sca.rowCount(), 1);
        QCOMPARE(dm->t_sca.columnName(0), QStringLiteral("DATA"));
        QCOMPARE(dm->t_ann.sql(), annual);
    }

    // What older copies marked seen for everyone stays seen for every
    // workstation; a deadline of one workstation keeps letto alone.
    void seenForEveryoneKept()
    {
        test::TempDatabase db;
        // The three deadlines are inserted while scadenze_viste does not exist yet, so only the
        // upgrade's copy can mark them.
        db.exec(oldPieces({QStringLiteral("current"), QStringLiteral("no alarm tables")})
                + QStringList{QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, letto, pc) VALUES "
                                             "('12/01/2026', '08.00', 'Vista da tutti', 'S', 'tutti')"),
                              QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, letto, pc) VALUES "
                                             "('12/01/2026', '09.00', 'Non vista', NULL, 'tutti')"),
                              QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, letto, pc) VALUES "
                                             "('12/01/2026', '10.00', 'Mia, vista', 'S', '10.0.0.1')")});
        const auto dm = db.connect(QStringLiteral("10.0.0.1"));
        upgradeOnConnect(*dm);
        dm->open(dm->t_sca, QStringLiteral("select s.scadenza, v.pc from scadenze_viste v join scadenze s on s.id = v.id_scadenza"));
        QCOMPARE(dm->t_sca.rowCount(), 1);
        QCOMPARE(dm->t_sca.value(0, 0).toString(), QStringLiteral("Vista da tutti"));
        QCOMPARE(dm->t_sca.value(0, 1).toString(), QStringLiteral("tutti"));
        // Checked from the workstation whose deadline is seen and from one with none of its own.
        for (const QString &key : {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.9")}) {
            const auto other = db.connect(key);
            // The deadlines are dated 1 December 2026, before noon on 10 December, so all three
            // are past; for both workstations only 'Non vista' should remain unseen.
            other->open(other->t_sca, sql::pastUnseen(*other, QDateTime(QDate(2026, 12, 10), QTime(12, 0))));
            QCOMPARE(other->t_sca.texts(QStringLiteral("scadenza")), QStringList{QStringLiteral("Non vista")});
        }
    }

    // An older copy at work on the deadlines and messages (a row held, its
    // lists open) does not keep the tables, the counter and the messages'
    // index from being made, and what it deletes after takes its marks
    // along and moves the counter. The index of the deadlines and their
    // revisions are made once their table is free.
    void whileAnOlderCopyWorks()
    {
        test::TempDatabase db;
        // The seen marks, the queue, the log and the counter are missing, and the deadlines have
        // no key. Four deadlines exist: three from "scadenze unkeyed" and 'Vista'.
        db.exec(oldPieces({QStringLiteral("current"), QStringLiteral("no alarm tables"), QStringLiteral("no change counter"),
                           QStringLiteral("scadenze unkeyed")})
                + QStringList{QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, letto, pc) VALUES "
                                             "('12/01/2026', '08.00', 'Vista', 'S', 'tutti')")});
        // The older copy connects first and holds the deadline with ID 1 while the upgrade runs.
        const auto older = db.connect(QStringLiteral("10.0.0.9"));
        older->open(older->t_sca, QStringLiteral("select * from scadenze"));
        older->open(older->t_sms, QStringLiteral("select * from messaggi"));
        QVERIFY(older->blocca(QStringLiteral("UPDATE scadenze SET id=id WHERE ID="), 1));
        const auto dm = db.connect(QStringLiteral("10.0.0.1"));
        // The deadlines' index waits for a moment when their table is free.
        QCOMPARE(upgradeOnConnect(*dm), seenMarks + mailQueue + alarmLog + counterStatements + QStringList{indexMessaggi});
        // Read once the counter exists; the upgrade itself made it.
        const qint64 before = counter(*dm);
        older->sblocca(QStringLiteral("1"));
        // Deletes four rows after the trigger exists. 'Vista' is the only one with a mark, and
        // SCADENZE_VISTE_AD removes it.
        older->run(QStringLiteral("DELETE FROM scadenze"));
        dm->open(dm->t_sca, QStringLiteral("select count(*) from scadenze_viste"));
        QCOMPARE(dm->t_sca.value(0, 0).toLongLong(), 0);
        // One step for each of the four deleted rows, although another connection deleted them.
        QCOMPARE(counter(*dm), before + 4);
        older->disconnect();
        // With the older copy gone, the index and the revisions that waited are made on a later
        // connecting step.
        QCOMPARE(upgradeOnConnect(*dm), QStringList{indexScadenze} + revisions::creation());
    }

    // The upgrade ticks nothing: mail without TLS only where someone of the
    // office ticks it. A row saved, or ticked by an earlier version, keeps
    // what it says.
    void plainConsent_data()
    {
        // Each row gives the SMTP value as SQL, LETTO-style consent before the upgrade, the
        // statements expected to run and the consent read afterwards.
        QTest::addColumn<QString>("smtp");
        QTest::addColumn<QString>("before");   // empty: the column is not there yet
        QTest::addColumn<QStringList>("ran");
        QTest::addColumn<QString>("after");   // "<null>" for null
        // The column is added by the upgrade with no value, so it reads null whether or not a
        // server is set.
        QTest::newRow("server in use") << "'smtp.scuola.example'" << QString() << mailColumns << "<null>";
        QTest::newRow("no server yet") << "NULL" << QString() << mailColumns << "<null>";
        // The column exists, so only TLS and the sign-in are added, and the saved value stays.
        QTest::newRow("saved unticked") << "'smtp.scuola.example'" << "'N'" << QStringList{addTls, addSignIn} << "N";
        // The string "NULL" is not empty, so the column is added and set to SQL null, which the
        // upgrade leaves.
        QTest::newRow("saved by an older copy") << "'smtp.scuola.example'" << "NULL" << QStringList{addTls, addSignIn} << "<null>";
        QTest::newRow("ticked earlier") << "'smtp.scuola.example'" << "'S'" << QStringList{addTls, addSignIn} << "S";
    }
    void plainConsent()
    {
        QFETCH(QString, smtp);
        QFETCH(QString, before);
        QFETCH(QStringList, ran);
        QFETCH(QString, after);
        test::TempDatabase db;
        // The settings as they stood before the consent column, with the copy settings already
        // there.
        QStringList sql = QStringList{createParametri, insertParametri, alterParametri} + copySettings;
        sql << QStringLiteral("UPDATE parametri SET smtp=") + smtp;
        if (!before.isEmpty())
            sql << addPlain << QStringLiteral("UPDATE parametri SET invio_in_chiaro=") + before;
        db.exec(sql);
        const auto dm = db.connect(QStringLiteral("10.0.0.1"));
        // When the consent is already present, addPlain is not in the list the upgrade returns.
        QCOMPARE(upgradeOnConnect(*dm), ran);
        dm->open(dm->t_par, QStringLiteral("select invio_in_chiaro from parametri"));
        // "<null>" stands for SQL null so one QString column can hold every case.
        QCOMPARE(dm->t_par.isNull(0, 0) ? QStringLiteral("<null>") : dm->t_par.value(0, 0).toString(), after);
    }

    // A fresh database's settings row: port 25 from insertParametri and the copy defaults from
    // copySettings, every other column null, including each column the upgrade added.
    void newSettingsRow()
    {
        test::TempDatabase db;
        const auto dm = db.connect(QStringLiteral("10.0.0.1"));
        upgradeOnConnect(*dm);
        dm->open(dm->t_par, QStringLiteral("select * from parametri"));
        const fb::ResultSet &p = dm->t_par;
        // Matched by column name, so the test does not depend on the column order.
        for (int c = 0; c < p.columnCount(); ++c) {
            if (p.columnName(c) == QLatin1String("PORTA_SMTP"))
                QCOMPARE(p.value(0, c).toString(), QStringLiteral("25"));
            else if (p.columnName(c) == QLatin1String("ORA_COPIA"))
                QCOMPARE(p.value(0, c).toString(), QStringLiteral("13.00"));
            else if (p.columnName(c) == QLatin1String("COPIE_TENUTE"))
                QCOMPARE(p.value(0, c).toLongLong(), 14);
            else
                QVERIFY2(p.isNull(0, c), qPrintable(p.columnName(c)));
        }
    }

    // The oldest deadlines and annual deadlines keep their rows through both steps, and the
    // widened text takes its full length.
    void rowsSurvive()
    {
        test::TempDatabase db;
        QStringList sql = oldPieces({QStringLiteral("scadenze6"), QStringLiteral("annuali4")});
        // The doubled quote stores one apostrophe. Firebird reads '01/10/2027' as month/day, which
        // the check below expects as 10 January 2027.
        sql << QStringLiteral("INSERT INTO scadenze (data, ora, scadenza, letto, pc) VALUES ('01/10/2027', '08.00', 'Collegio dell''anno', 'S', 'tutti')")
            << QStringLiteral("INSERT INTO annuali (id, giorno, mese, scadenza) VALUES (1, 1, 9, 'Inizio lezioni')");
        db.exec(sql);
        const auto dm = db.connect(QStringLiteral("10.0.0.1"));
        upgradeOnConnect(*dm);
        // Needed here: the widening of both texts happens only after connecting.
        upgradeAfterConnect(*dm);

        dm->open(dm->t_sca, QStringLiteral("select data, ora, scadenza, mail, letto, pc from scadenze"));
        QCOMPARE(dm->t_sca.rowCount(), 1);
        QCOMPARE(dm->t_sca.value(QStringLiteral("data")).toDate(), QDate(2027, 1, 10));
        QCOMPARE(dm->t_sca.value(QStringLiteral("scadenza")).toString(), QStringLiteral("Collegio dell'anno"));
        QCOMPARE(dm->t_sca.value(QStringLiteral("letto")).toString(), QStringLiteral("S"));
        // MAIL is new, so the old row has no value there.
        QVERIFY(dm->t_sca.value(QStringLiteral("mail")).isNull());
        dm->open(dm->t_ann, QStringLiteral("select giorno, mese, ora, scadenza from annuali"));
        QCOMPARE(dm->t_ann.value(QStringLiteral("scadenza")).toString(), QStringLiteral("Inizio lezioni"));
        // ORA was added after the row existed, so it stays null.
        QVERIFY(dm->t_ann.value(QStringLiteral("ora")).isNull());

        // The wider column takes a text of the full length.
        const QString longText(250, QLatin1Char('x'));
        // 250 characters would not fit the old VARCHAR(100); storing and reading them back proves
        // the widening.
        dm->run(QStringLiteral("UPDATE scadenze SET scadenza='") + longText + QStringLiteral("'"));
        dm->open(dm->t_sca, QStringLiteral("select scadenza from scadenze"));
        QCOMPARE(dm->t_sca.value(QStringLiteral("scadenza")).toString(), longText);
    }
};

// Runs without a GUI application object, since nothing here shows a window.
QTEST_GUILESS_MAIN(TestUpgrade)
#include "test_upgrade.moc"
