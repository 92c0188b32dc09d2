#include "db/Revisions.h"

#include "db/Fdm.h"
#include "db/Upgrade.h"

namespace velmora::revisions {

namespace {

const QString columns = QStringLiteral(
    "ALTER TABLE SCADENZE ADD UID VARCHAR(80), ADD REVISIONE BIGINT DEFAULT 0 NOT NULL, ADD MODIFICATA TIMESTAMP, "
    "ADD CONSTRAINT UQ_SCADENZE_UID UNIQUE (UID)");
const QString byRevision = QStringLiteral("CREATE INDEX IX_SCADENZE_REVISIONE ON SCADENZE (REVISIONE)");
// The uid is the row's for good; the revision and its moment move only
// with a change that calendars must take over (not with the seen mark,
// nor with the lock idiom's UPDATE that changes nothing).
const QString revision = QStringLiteral(
    "CREATE TRIGGER SCADENZE_REVISIONE FOR SCADENZE ACTIVE BEFORE INSERT OR UPDATE POSITION 5 AS "
    "BEGIN "
    "IF (INSERTING) THEN NEW.UID = 'scadenza-' || LOWER(UUID_TO_CHAR(GEN_UUID())) || '@velmora'; "
    "ELSE NEW.UID = OLD.UID; "
    "IF (INSERTING OR NEW.ID IS DISTINCT FROM OLD.ID OR NEW.DATA IS DISTINCT FROM OLD.DATA "
    "OR NEW.ORA IS DISTINCT FROM OLD.ORA OR NEW.SCADENZA IS DISTINCT FROM OLD.SCADENZA "
    "OR NEW.MAIL IS DISTINCT FROM OLD.MAIL OR NEW.PC IS DISTINCT FROM OLD.PC) THEN BEGIN "
    "NEW.REVISIONE = GEN_ID(GEN_SCADENZE_MODIFICHE, 1); NEW.MODIFICATA = CURRENT_TIMESTAMP; END "
    "ELSE BEGIN NEW.REVISIONE = OLD.REVISIONE; NEW.MODIFICATA = OLD.MODIFICATA; END "
    "END");
// Wide columns: older databases may hold wider texts than the current schema.
const QString deletedTable = QStringLiteral(
    "CREATE TABLE SCADENZE_ELIMINATE (ID INTEGER NOT NULL, UID VARCHAR(80), DATA DATE, ORA VARCHAR(10), "
    "SCADENZA VARCHAR(1000), PC VARCHAR(100), REVISIONE BIGINT NOT NULL, ELIMINATA TIMESTAMP NOT NULL)");
const QString deletedByRevision =
    QStringLiteral("CREATE INDEX IX_SCADENZE_ELIMINATE_REV ON SCADENZE_ELIMINATE (REVISIONE)");
const QString deletedByMoment =
    QStringLiteral("CREATE INDEX IX_SCADENZE_ELIMINATE_QUANDO ON SCADENZE_ELIMINATE (ELIMINATA)");
const QString deletion = QStringLiteral(
    "CREATE TRIGGER SCADENZE_ELIMINAZIONE FOR SCADENZE ACTIVE AFTER DELETE POSITION 5 AS "
    "BEGIN INSERT INTO SCADENZE_ELIMINATE (ID, UID, DATA, ORA, SCADENZA, PC, REVISIONE, ELIMINATA) "
    "VALUES (OLD.ID, OLD.UID, OLD.DATA, OLD.ORA, OLD.SCADENZA, OLD.PC, GEN_ID(GEN_SCADENZE_MODIFICHE, 1), "
    "CURRENT_TIMESTAMP); END");
// Inserts, real changes and deletions take their number above: the counter
// counts here only a change of the seen mark alone.
const QString counter = QStringLiteral(
    "CREATE OR ALTER TRIGGER SCADENZE_MODIFICHE FOR SCADENZE ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 20 AS "
    "DECLARE n BIGINT; "
    "BEGIN "
    "IF (UPDATING AND NEW.REVISIONE = OLD.REVISIONE AND NEW.LETTO IS DISTINCT FROM OLD.LETTO) THEN "
    "n = GEN_ID(GEN_SCADENZE_MODIFICHE, 1); "
    "END");
const QString forget = QStringLiteral("DELETE FROM SCADENZE_ELIMINATE WHERE ELIMINATA < DATEADD(-%1 DAY TO CURRENT_TIMESTAMP)")
                           .arg(keptDays);

bool counted(Tdm &dm, const QString &count)
{
    // In a set of its own: the pages' lists keep their statements.
    fb::ResultSet found;
    dm.open(found, count);
    return found.value(0, 0).toLongLong() > 0;
}

} // namespace

QStringList creation()
{
    return {columns, byRevision, revision, deletedTable, deletedByRevision, deletedByMoment, deletion, counter};
}

void add(Tdm &dm, QStringList &ran)
{
    // The numbers come from the counter's sequence: without it (refused by a
    // table in use) this waits for it.
    if (!counted(dm, QStringLiteral("select count(*) from rdb$generators "
                                    "where rdb$generator_name = 'GEN_SCADENZE_MODIFICHE'")))
        return;
    if (!hasColumn(dm, QStringLiteral("scadenze"), QStringLiteral("revisione"))) {
        // All or nothing: a column without its trigger would hold no revision.
        const QStringList make = creation();
        if (!dm.tryRun(make))
            return;
        ran << make;
    }
    // Upkeep rather than an upgrade, so not among what ran. Nothing is lost
    // when it is refused: the next connection forgets them.
    dm.tryRun({forget});
}

} // namespace velmora::revisions
