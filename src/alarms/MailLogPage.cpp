#include "alarms/MailLogPage.h"

namespace velmora {

MailLogPage::MailLogPage(Tdm &dm, QWidget *parent)
    : LogPage(dm, QStringLiteral("REGISTRO INVII EMAIL"), {"GroupBox_invii", "dbg_invii", "bbt_aggiorna", "bbt_esci_invii"},
              parent),
      GroupBox_invii(group()), dbg_invii(grid()), bbt_aggiorna(refreshButton()), bbt_esci_invii(exitButton())
{
}

// The newest attempt first; the titles as the office reads them.
QString MailLogPage::statement() const
{
    return QStringLiteral("select scadenza, data, ora, mail AS \"INDIRIZZO\", tentata AS \"ULTIMO TENTATIVO\", stato, "
                          "risposta AS \"RISPOSTA DEL SERVER\" from invii_mail ORDER BY tentata DESC, id DESC");
}

} // namespace velmora
