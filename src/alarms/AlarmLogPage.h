#pragma once

#include "alarms/LogPage.h"

#include <QDate>

class QLineEdit;

namespace velmora {

// The page "Registro avvisi": each time a workstation showed a deadline,
// how, to whom, and what was answered, newest first; searchable by the
// deadline's text, a date (the deadline's or the day it was shown) and
// the workstation (its key or its user).
class AlarmLogPage : public LogPage {
    Q_OBJECT
public:
    explicit AlarmLogPage(Tdm &dm, QWidget *parent = nullptr);

    QLineEdit *edt_cerca_testo;
    QLineEdit *edt_cerca_data;
    QLineEdit *edt_cerca_pc;
    QPushButton *bbt_cerca_avvisi;

protected:
    QString statement() const override;

private:
    // The fields become the search, when the date is one; "Aggiorna" keeps it.
    void search();

    struct Search {
        QString text;
        QDate date;
        QString pc;
    } m_search;
};

} // namespace velmora
