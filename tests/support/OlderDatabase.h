#pragma once

#include <QStringList>

namespace velmora::test {

// Takes from a new database what the versions before revisions lacked: the
// uid, revision and moment of each deadline, the table of those deleted,
// their triggers, and the change counter's trigger as it was then.
inline QStringList withoutRevisions()
{
    return {QStringLiteral("CREATE OR ALTER TRIGGER SCADENZE_MODIFICHE FOR SCADENZE ACTIVE AFTER INSERT OR UPDATE OR DELETE "
                           "POSITION 20 AS DECLARE n BIGINT; BEGIN IF (UPDATING) THEN BEGIN IF (NEW.ID IS DISTINCT FROM "
                           "OLD.ID OR NEW.DATA IS DISTINCT FROM OLD.DATA OR NEW.ORA IS DISTINCT FROM OLD.ORA OR "
                           "NEW.SCADENZA IS DISTINCT FROM OLD.SCADENZA OR NEW.MAIL IS DISTINCT FROM OLD.MAIL OR "
                           "NEW.LETTO IS DISTINCT FROM OLD.LETTO OR NEW.PC IS DISTINCT FROM OLD.PC) THEN "
                           "n = GEN_ID(GEN_SCADENZE_MODIFICHE, 1); END ELSE n = GEN_ID(GEN_SCADENZE_MODIFICHE, 1); END"),
            QStringLiteral("DROP TRIGGER scadenze_revisione"),
            QStringLiteral("DROP TRIGGER scadenze_eliminazione"),
            QStringLiteral("DROP TABLE scadenze_eliminate"),
            QStringLiteral("DROP INDEX ix_scadenze_revisione"),
            QStringLiteral("ALTER TABLE scadenze DROP CONSTRAINT uq_scadenze_uid"),
            QStringLiteral("ALTER TABLE scadenze DROP uid, DROP revisione, DROP modificata")};
}

} // namespace velmora::test
