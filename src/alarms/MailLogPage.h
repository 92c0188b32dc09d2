#pragma once

#include "alarms/LogPage.h"

namespace velmora {

// The page "Registro invii email": every mail of the queue with its
// deadline, address, last attempt, state ("inviata", "in attesa", "non
// inviata") and the server's last answer, newest first.
class MailLogPage : public LogPage {
    Q_OBJECT
public:
    explicit MailLogPage(Tdm &dm, QWidget *parent = nullptr);

    QGroupBox *GroupBox_invii;
    DataGrid *dbg_invii;
    QPushButton *bbt_aggiorna;
    QPushButton *bbt_esci_invii;   // "Esci": the main window connects it to its closing

protected:
    QString statement() const override;
};

} // namespace velmora
