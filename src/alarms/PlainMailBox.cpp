/*
 * Keeps the choice to send mail unencrypted as 'S' or 'N' in the settings row. read() sets the box
 * from a fetched row, and assignment() turns the box back into a column='S' or column='N' fragment
 * for the caller's UPDATE. The red warning beneath it follows the box through the toggled
 * connection.
 */
#include "alarms/PlainMailBox.h"

#include "db/PlainMail.h"
#include "fb/ResultSet.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

PlainMailBox::PlainMailBox(QWidget *parent)
    : QWidget(parent),
      chk_in_chiaro(new QCheckBox(QStringLiteral("Consenti invio senza cifratura"), this)),
      lbl_in_chiaro(new QLabel(QStringLiteral("Senza cifratura la password della posta e le mail passano in chiaro "
                                              "sulla rete: chiunque sul percorso può leggerle. Spuntare solo se il "
                                              "server SMTP non offre né STARTTLS né la porta 465."),
                               this))
{
    chk_in_chiaro->setObjectName(QStringLiteral("chk_in_chiaro"));
    lbl_in_chiaro->setObjectName(QStringLiteral("lbl_in_chiaro"));
    lbl_in_chiaro->setWordWrap(true);
    lbl_in_chiaro->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    // The box starts unticked, so the warning starts hidden. toggled only fires on a change.
    lbl_in_chiaro->setVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chk_in_chiaro);
    layout->addWidget(lbl_in_chiaro);
    connect(chk_in_chiaro, &QCheckBox::toggled, lbl_in_chiaro, &QLabel::setVisible);
}

void PlainMailBox::read(const fb::ResultSet &settings)
{
    // The row count is checked first, so an empty set never has a value read. An empty set, a null
    // or any value other than 'S' leaves the box unticked.
    chk_in_chiaro->setChecked(settings.rowCount() > 0
                              && settings.value(QString::fromLatin1(plainMail::column)).toString()
                                     == QStringLiteral("S"));
}

QString PlainMailBox::assignment() const
{
    return QString::fromLatin1(plainMail::column)
           + (chk_in_chiaro->isChecked() ? QStringLiteral("='S'") : QStringLiteral("='N'"));
}

} // namespace velmora
