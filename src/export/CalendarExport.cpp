/*
 * Gathers what a calendar export holds and writes the file. exportEvents reads the deadline rows
 * under the workstation filter, only from today on unless every deadline is chosen, and counts the
 * cancelled ones among them. When holidays are chosen, each holiday row is placed in every year
 * touched by two spans: the twelve months from today and, when readable, the school year from the
 * ente record. The result is kept where it falls inside a span and sorted by date.
 * writeCalendarFile writes through QSaveFile and turns any failure into an Error that names the
 * folder.
 */
#include "export/CalendarExport.h"

#include "calendar/DeadlineEvents.h"
#include "db/CalendarRows.h"
#include "db/Fdm.h"
#include "db/Identity.h"
#include "db/Sql.h"
#include "db/Statements.h"
#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <optional>

namespace velmora {

namespace {

// The days from one date to another, both included.
struct Span {
    QDate from;
    QDate to;
    // An invalid date is never held, and both ends of the span count.
    bool holds(const QDate &day) const { return day.isValid() && from <= day && day <= to; }
};

// The school year of the institution's record, "2026/2027" (or "2026/27"):
// from 1 September of the first year to 31 August of the second. None
// when the record names none, or something else.
std::optional<Span> schoolYear(Tdm &dm)
{
    fb::ResultSet row;
    // A result set of its own, so the pages' sets are not moved. ROWS 1 reads only the first
    // record.
    dm.open(row, QStringLiteral("select anno_scol from ente ROWS 1"));
    if (row.rowCount() == 0)
        return std::nullopt;
    static const QRegularExpression years(QStringLiteral("^\\s*(\\d{4})\\s*/\\s*(\\d{4}|\\d{2})\\s*$"));
    const QRegularExpressionMatch match = years.match(row.value(0, 0).toString());
    if (!match.hasMatch())
        return std::nullopt;
    const int first = match.captured(1).toInt();
    const QString second = match.captured(2);
    // A four-digit second year must be the first year plus 1. Two digits must equal (first + 1) %
    // 100, so a year ending in 99 followed by "00" is accepted.
    const bool following = second.size() == 4 ? second.toInt() == first + 1 : second.toInt() == (first + 1) % 100;
    if (!following)
        return std::nullopt;
    return Span{QDate(first, 9, 1), QDate(first + 1, 8, 31)};
}

QList<calendar::Event> holidays(Tdm &dm, const QDate &today)
{
    // From today up to the day before the same date next year: twelve months, both ends included.
    QList<Span> spans{{today, today.addYears(1).addDays(-1)}};
    if (const std::optional<Span> school = schoolYear(dm))
        spans << *school;
    // The years run from the earliest start to the latest end of the spans, so each holiday row is
    // tried in every year either span touches.
    int firstYear = today.year();
    int lastYear = today.year();
    for (const Span &span : spans) {
        firstYear = std::min(firstYear, span.from.year());
        lastYear = std::max(lastYear, span.to.year());
    }
    const QString database = databaseIdentity(dm);
    fb::ResultSet rows;
    dm.open(rows, sql::holidays());
    QList<calendar::Event> days;
    for (int r = 0; r < rows.rowCount(); ++r) {
        // In each year of the spans, the day the holiday falls on: 31 April
        // and the like are no date of any year.
        for (int year = firstYear; year <= lastYear; ++year) {
            const calendar::Event day = calendar::holidayEvent(database, rows.value(r, 3).toLongLong(), year,
                                                               int(rows.value(r, 1).toLongLong()),
                                                               int(rows.value(r, 0).toLongLong()), rows.value(r, 2).toString());
            // A row and year pair yields a single event, so a day inside both spans is added once.
            // An impossible date is invalid, and holds rejects it.
            if (std::any_of(spans.cbegin(), spans.cend(), [&day](const Span &s) { return s.holds(day.date); }))
                days << day;
        }
    }
    // A stable sort keeps the row order of holidays that fall on the same date.
    std::stable_sort(days.begin(), days.end(),
                     [](const calendar::Event &a, const calendar::Event &b) { return a.date < b.date; });
    return days;
}

} // namespace

ExportEvents exportEvents(Tdm &dm, const ExportChoice &choice, const QDate &today)
{
    ExportEvents out;
    out.events = calendarRows::deadlines(
        dm, dm.pcFilter() + (choice.allDeadlines ? QString() : QStringLiteral(" AND data >= ") + data_sql(sql::dateText(today))));
    // For example, 10 rows with 2 cancelled give deleted 2 and deadlines 8.
    out.deleted = int(std::count_if(out.events.cbegin(), out.events.cend(), [](const calendar::Event &e) { return e.cancelled; }));
    out.deadlines = int(out.events.size()) - out.deleted;
    if (!choice.holidays)
        return out;
    const QList<calendar::Event> days = holidays(dm, today);
    out.holidays = int(days.size());
    // Holidays are appended after the deadlines, keeping the order stated for events.
    out.events += days;
    return out;
}

void writeCalendarFile(const QString &file, const QByteArray &ics)
{
    QSaveFile out(file);
    // Commit runs only when the open succeeded and every byte was written. On any failure the file
    // is not committed, so the file on disk stays as it was.
    if (out.open(QIODevice::WriteOnly) && out.write(ics) == ics.size() && out.commit())
        return;
    // The message names the file and its folder and adds the system's error text.
    const QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    throw Error(QStringLiteral("Impossibile scrivere il calendario \"%1\".\n"
                               "Controllare che la cartella \"%2\" esista, che l'utente possa scriverci e che il "
                               "disco non sia pieno, oppure scegliere un'altra cartella.\n%3")
                    .arg(QDir::toNativeSeparators(file), folder, out.errorString()));
}

} // namespace velmora
