#pragma once

#include "fb/ResultSet.h"

#include <QWidget>

class QGroupBox;
class QPushButton;

namespace velmora {

class DataGrid;
class Tdm;

// The page "Registro invii email": every mail of the queue with its
// deadline, address, last attempt, state ("inviata", "in attesa", "non
// inviata") and the server's last answer, newest first.
class MailLogPage : public QWidget {
    Q_OBJECT
public:
    explicit MailLogPage(Tdm &dm, QWidget *parent = nullptr);
    // The grid lets go of the log before the log is gone.
    ~MailLogPage() override;

    // Before the page is shown: reads the log. False, after the
    // not-connected warning, when the page is not to be shown.
    bool open();
    // The log read again, while the page is on screen.
    void refresh();

    QGroupBox *GroupBox_invii;
    DataGrid *dbg_invii;
    QPushButton *bbt_aggiorna;
    QPushButton *bbt_esci_invii;   // "Esci": the main window connects it to its closing

private:
    void read();

    Tdm &m_dm;
    fb::ResultSet m_log;   // a set of its own: the data module's sets are the pages' lists
};

} // namespace velmora
