#include "export/CalendarExport.h"

#include "calendar/DeadlineEvents.h"
#include "db/Fdm.h"
#include "db/Identity.h"
#include "db/Sql.h"
#include "db/Statements.h"
#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace velmora {

ExportEvents exportEvents(Tdm &dm, const ExportChoice &choice, const QDate &today)
{
    const QString database = databaseIdentity(dm);
    ExportEvents out;
    fb::ResultSet rows;
    dm.open(rows, QStringLiteral("select data, ora, scadenza, id from scadenze WHERE ") + dm.pcFilter()
                      + (choice.allDeadlines ? QString() : QStringLiteral(" AND data >= ") + data_sql(sql::dateText(today)))
                      + QStringLiteral(" ORDER BY data,ora"));
    out.events.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r)
        out.events << calendar::deadlineEvent(database, rows.value(r, 3).toLongLong(), rows.value(r, 0).toDate(),
                                              rows.value(r, 1).toString(), rows.value(r, 2).toString());
    out.deadlines = int(out.events.size());
    if (!choice.holidays)
        return out;
    dm.open(rows, sql::holidays());
    for (int r = 0; r < rows.rowCount(); ++r) {
        const calendar::Event day =
            calendar::holidayEvent(database, rows.value(r, 3).toLongLong(), today.year(), int(rows.value(r, 1).toLongLong()),
                                   int(rows.value(r, 0).toLongLong()), rows.value(r, 2).toString());
        // 31 April and the like: a day no calendar has.
        if (day.date.isValid())
            out.events << day;
    }
    out.holidays = int(out.events.size()) - out.deadlines;
    return out;
}

void writeCalendarFile(const QString &file, const QByteArray &ics)
{
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) && out.write(ics) == ics.size() && out.commit())
        return;
    const QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    throw Error(QStringLiteral("Impossibile scrivere il calendario \"%1\".\n"
                               "Controllare che la cartella \"%2\" esista, che l'utente possa scriverci e che il "
                               "disco non sia pieno, oppure scegliere un'altra cartella.\n%3")
                    .arg(QDir::toNativeSeparators(file), folder, out.errorString()));
}

} // namespace velmora
