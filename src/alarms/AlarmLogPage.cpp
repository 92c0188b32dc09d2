/*
 * A searchable alarm log page is built on LogPage, with three filter fields and a search button in
 * a strip above the group's contents. A search checks the typed date and stores the three trimmed
 * filters in m_search before calling read(). statement() builds the SELECT on avvisi from
 * m_search. It joins with AND only the filters that are set, and it orders rows newest first.
 */
#include "alarms/AlarmLogPage.h"

#include "db/Maintenance.h"
#include "db/Sql.h"
#include "db/Statements.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// A line edit is created as a child of the given parent, with its object name, accessible name and
// placeholder set.
QLineEdit *field(const char *name, const QString &accessible, const QString &placeholder, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAccessibleName(accessible);
    e->setPlaceholderText(placeholder);
    return e;
}

// Found anywhere in the column, whatever the case.
QString containing(const QString &column, const QString &text)
{
    // The text passes through testo_sql before it is put between single quotes.
    return column + QStringLiteral(" CONTAINING '") + testo_sql(text) + QLatin1Char('\'');
}

} // namespace

// LogPage receives the page title and the object names of its group, grid, refresh and exit
// controls.
AlarmLogPage::AlarmLogPage(Tdm &dm, QWidget *parent)
    : LogPage(dm, QStringLiteral("REGISTRO AVVISI"),
              {"GroupBox_avvisi", "dbg_avvisi", "bbt_aggiorna_avvisi", "bbt_esci_avvisi"}, parent)
{
    edt_cerca_testo = field("edt_cerca_testo", QStringLiteral("Testo della scadenza da cercare"),
                            QStringLiteral("parte del testo"), group());
    edt_cerca_data = field("edt_cerca_data", QStringLiteral("Data da cercare"), QStringLiteral("gg/mm/aaaa"), group());
    // Ten characters is exactly the length of gg/mm/aaaa.
    edt_cerca_data->setMaxLength(10);
    edt_cerca_pc = field("edt_cerca_pc", QStringLiteral("Postazione o utente da cercare"),
                         QStringLiteral("indirizzo o nome"), group());
    bbt_cerca_avvisi = new QPushButton(QStringLiteral("Cerca"), group());
    bbt_cerca_avvisi->setObjectName(QStringLiteral("bbt_cerca_avvisi"));

    auto *strip = new QHBoxLayout;
    const std::pair<QString, QLineEdit *> fields[] = {{QStringLiteral("Testo:"), edt_cerca_testo},
                                                      {QStringLiteral("Data:"), edt_cerca_data},
                                                      {QStringLiteral("Postazione:"), edt_cerca_pc}};
    for (const auto &[caption, edit] : fields) {
        auto *l = new QLabel(caption, group());
        l->setBuddy(edit);
        strip->addWidget(l);
        strip->addWidget(edit, 1);
    }
    strip->addWidget(bbt_cerca_avvisi);
    // Index 0 puts the search strip above everything the group layout already holds.
    groupLayout()->insertLayout(0, strip);

    connect(bbt_cerca_avvisi, &QPushButton::clicked, this, guardedSlot(this, &AlarmLogPage::search));
    // Pressing Return in any of the three fields searches, just like the button.
    for (QLineEdit *edit : {edt_cerca_testo, edt_cerca_data, edt_cerca_pc})
        connect(edit, &QLineEdit::returnPressed, this, guardedSlot(this, &AlarmLogPage::search));
}

void AlarmLogPage::search()
{
    const QString typed = edt_cerca_data->text().trimmed();
    const std::optional<QDate> date = maintenance::typedDate(typed);
    // An empty date means no date filter. A date typed but not valid shows a warning, focuses the
    // field and returns, leaving the previous filters and rows as they were.
    if (!typed.isEmpty() && !date) {
        dialogs().warning(QStringLiteral("La data da cercare non è valida: scriverla come gg/mm/aaaa "
                                         "(per esempio 10/12/2026), oppure lasciarla vuota."));
        edt_cerca_data->setFocus();
        return;
    }
    // An empty date becomes an invalid QDate, which statement() treats as no date filter.
    m_search = {edt_cerca_testo->text().trimmed(), date.value_or(QDate()), edt_cerca_pc->text().trimmed()};
    read();
}

// Each set filter adds one condition. The date matches either the deadline's own date or the day
// it was shown. The pc text matches either the workstation or the user. For example, text "iva"
// and pc "segr" give WHERE scadenza CONTAINING 'iva' AND (pc CONTAINING 'segr' OR utente
// CONTAINING 'segr'). With no filters the whole table is selected.
QString AlarmLogPage::statement() const
{
    QStringList where;
    if (!m_search.text.isEmpty())
        where << containing(QStringLiteral("scadenza"), m_search.text);
    if (m_search.date.isValid()) {
        const QString day = data_sql(sql::dateText(m_search.date));
        where << QStringLiteral("(data = ") + day + QStringLiteral(" OR cast(mostrato AS DATE) = ") + day
                     + QLatin1Char(')');
    }
    if (!m_search.pc.isEmpty())
        where << QLatin1Char('(') + containing(QStringLiteral("pc"), m_search.pc) + QStringLiteral(" OR ")
                     + containing(QStringLiteral("utente"), m_search.pc) + QLatin1Char(')');
    // The newest first; the titles as the office reads them.
    return QStringLiteral("select scadenza, data, ora, pc AS \"POSTAZIONE\", utente, mostrato AS \"AVVISATO IL\", "
                          "modo AS \"COME\", risposta, risposta_ora AS \"RISPOSTA IL\" from avvisi")
           + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")))
           + QStringLiteral(" ORDER BY mostrato DESC, id DESC");
}

} // namespace velmora
