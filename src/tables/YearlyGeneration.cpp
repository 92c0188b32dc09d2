#include "tables/YearlyGeneration.h"

#include "db/Fdm.h"
#include "db/Sql.h"
#include "db/Statements.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <QPlainTextEdit>
#include <QSet>

namespace velmora {

namespace {

const QString registeredTitle = QStringLiteral("SCADENZE NON INSERITE PERCHE' GIA' REGISTRATE:");
const QString failedTitle = QStringLiteral("SCADENZE NON ANDATE A BUON FINE:");
const QString storedTitle = QStringLiteral("SCADENZE INSERITE:");
const QString cutTitle = QStringLiteral("SCADENZE NON INSERITE PER LA CONNESSIONE INTERROTTA:");
const QString repeatHint = QStringLiteral("Ripetere l'operazione quando la connessione sarà ristabilita: "
                                          "le scadenze già inserite non verranno inserite una seconda volta.");

// A deadline's date and time, as the duplicate test compares them.
QString moment(const QDate &date, const QString &time)
{
    return QString::number(date.toJulianDay()) + QLatin1Char('|') + time;
}

// Every entry of a list, each followed by a line break.
QString entries(const QStringList &list)
{
    QString text;
    for (const QString &entry : list)
        text += entry + QLatin1Char('\n');
    return text;
}

QString entries(const QPlainTextEdit &list)
{
    const QString text = list.toPlainText();
    return text.isEmpty() ? text : text + QLatin1Char('\n');
}

// "day/month  -  description", as each list shows an annual deadline.
QString entryOf(const fb::ResultSet &annual, int row)
{
    return annual.value(row, annual.columnIndex(QStringLiteral("giorno"))).toString() + QLatin1Char('/')
           + annual.value(row, annual.columnIndex(QStringLiteral("mese"))).toString() + QStringLiteral("  -  ")
           + annual.value(row, annual.columnIndex(QStringLiteral("scadenza"))).toString();
}

} // namespace

YearlyGeneration::YearlyGeneration(Tdm &dm, QPlainTextEdit &failed, QPlainTextEdit &registered)
    : m_dm(dm), m_failed(failed), m_registered(registered)
{
}

bool YearlyGeneration::accepted(const QString &yearText) const
{
    if (m_dm.t_ann.rowCount() == 0) {
        dialogs().warning(QStringLiteral("Nessuna scadenza annuale registrata!"));
        return false;
    }
    bool number = false;
    const int year = yearText.toInt(&number);
    if (yearText.size() != 4 || !number) {
        dialogs().warning(QStringLiteral("Anno di registrazione assente o improprio!"));
        return false;
    }
    if (year < sql::dateText(now().date()).mid(6, 4).toInt()) {
        dialogs().warning(QStringLiteral("L'anno di registrazione non può essere inferiore a quello in corso!"));
        return false;
    }
    return dialogs().question(QStringLiteral("Confermi operazione?"));
}

bool YearlyGeneration::run(const QString &yearText)
{
    if (!accepted(yearText))
        return false;
    m_dm.sblocca(QStringLiteral("1"));
    m_failed.clear();
    m_registered.clear();
    m_stored.clear();
    m_cut.clear();
    if (const std::optional<NotConnected> cut = generate(yearText.toInt())) {
        reportCut(*cut);
        return false;
    }
    // The general list, the day list and the calendar show what was
    // stored; the general list drops a search.
    m_dm.t_sca.setSql(sql::generalList(m_dm));
    m_dm.rereadDeadlines();
    report();
    return true;
}

std::optional<NotConnected> YearlyGeneration::generate(int year)
{
    // The duplicate test reads every stored deadline of this workstation
    // in the year, whatever a search left in the general list: only those
    // can share a date and time with the deadlines of the run.
    fb::ResultSet list;
    m_dm.open(list, QStringLiteral("select data, ora from scadenze WHERE ") + m_dm.pcFilter()
                        + QStringLiteral(" AND data>=") + data_sql(sql::dateText(QDate(year, 1, 1)))
                        + QStringLiteral(" AND data<=") + data_sql(sql::dateText(QDate(year, 12, 31))));
    QSet<QString> taken;
    taken.reserve(list.rowCount());
    const int dateColumn = list.columnIndex(QStringLiteral("data"));
    const int timeColumn = list.columnIndex(QStringLiteral("ora"));
    for (int r = 0; r < list.rowCount(); ++r)
        taken.insert(moment(list.value(r, dateColumn).toDate(), list.value(r, timeColumn).toString()));

    const fb::ResultSet &annual = m_dm.t_ann;
    const int day = annual.columnIndex(QStringLiteral("giorno"));
    const int month = annual.columnIndex(QStringLiteral("mese"));
    const int time = annual.columnIndex(QStringLiteral("ora"));
    const int text = annual.columnIndex(QStringLiteral("scadenza"));
    for (int r = 0; r < annual.rowCount(); ++r) {
        const qlonglong d = annual.value(r, day).toLongLong();
        const qlonglong m = annual.value(r, month).toLongLong();
        const QString ora = annual.value(r, time).toString();
        const QString scadenza = annual.value(r, text).toString();
        const QString entry = entryOf(annual, r);
        const QDate date(year, int(m), int(d));
        // A day missing from this year (29 February) or a row without a
        // time cannot make a deadline that would ever be announced.
        if (!date.isValid() || ora.trimmed().isEmpty()) {
            m_failed.appendPlainText(entry);
            continue;
        }
        const QString key = moment(date, ora);
        // Also a moment this run stored already: in a database without the
        // annual table's key two rows may share their day, month and time.
        if (taken.contains(key)) {
            m_registered.appendPlainText(entry);
            continue;
        }
        // Seen when its day has come by the time it is stored.
        const bool seen = date <= now().date();
        try {
            m_dm.run(QStringLiteral("INSERT INTO scadenze(scadenza,data,ora,letto,pc) VALUES('") + testo_sql(scadenza)
                     + QStringLiteral("', ") + data_sql(sql::dateText(date)) + QStringLiteral(", '") + testo_sql(ora)
                     + QStringLiteral("', '") + (seen ? QStringLiteral("S") : QString()) + QStringLiteral("', 'tutti')"));
            taken.insert(key);
            m_stored << entry;
        } catch (const NotConnected &e) {
            // Every further row would fail alike: they are told apart, not as failed.
            for (int rest = r; rest < annual.rowCount(); ++rest)
                m_cut << entryOf(annual, rest);
            return e;
        } catch (const std::exception &) {
            m_failed.appendPlainText(entry);
        }
    }
    return std::nullopt;
}

void YearlyGeneration::report()
{
    const bool failed = !m_failed.toPlainText().isEmpty();
    const bool registered = !m_registered.toPlainText().isEmpty();
    if (failed && registered) {
        dialogs().information(registeredTitle + QLatin1Char('\n') + entries(m_registered) + QStringLiteral("\n\n")
                              + failedTitle + entries(m_failed));
        return;
    }
    if (failed)
        dialogs().information(failedTitle + QLatin1Char('\n') + entries(m_failed));
    if (registered)
        dialogs().information(registeredTitle + QLatin1Char('\n') + entries(m_registered));
    dialogs().information(QStringLiteral("Operazione effettuata!"));
}

// What was stored before the connection was lost, and what was not; the
// lists cannot be read again until the workstation is connected again.
void YearlyGeneration::reportCut(const NotConnected &cut)
{
    QStringList sections;
    const auto add = [&sections](const QString &title, const QString &list) {
        if (!list.isEmpty())
            sections << title + QLatin1Char('\n') + list;
    };
    add(storedTitle, entries(m_stored));
    add(registeredTitle, entries(m_registered));
    add(failedTitle, entries(m_failed));
    add(cutTitle, entries(m_cut));
    dialogs().information(sections.join(QLatin1Char('\n')) + QLatin1Char('\n') + repeatHint);
    dialogs().warning(cut.boxText());
}

} // namespace velmora
