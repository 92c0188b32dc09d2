/*
 * Export window that saves the deadlines, and optionally the holidays, as an .ics file.
 * offerCalendarExport builds one window under the owner, enables the menu action and makes the
 * action show it. exportNow reads events according to the two check boxes and stops with a warning
 * on a database failure or an empty result. It then asks for a file, starting in the last folder
 * used, writes it, and reports the counts before closing. m_folder keeps that folder for as long
 * as the window exists.
 */
#include "export/ExportWindow.h"

#include "db/Texts.h"
#include "export/CalendarExport.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace velmora {

namespace {

// The name offered in the save dialog, inside the last folder used.
const QString fileName = QStringLiteral("scadenze.ics");

QString counted(int n, const QString &one, const QString &many)
{
    // Only 1 takes the singular: counted(1, "scadenza", "scadenze") gives "1 scadenza", and 0
    // gives "0 scadenze".
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

// "a", "a e b", "a, b e c".
QString listed(const QStringList &parts)
{
    // One part comes back as it is and an empty list gives an empty text. With more parts, all but
    // the last are joined with ", " and the last with " e ".
    return parts.size() < 2 ? parts.join(QString())
                            : parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") + parts.last();
}

} // namespace

ExportWindow::ExportWindow(Tdm &dm, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      chk_tutte(new QCheckBox(QStringLiteral("Anche le scadenze già passate"), this)),
      chk_feste(new QCheckBox(QStringLiteral("Le festività dei prossimi dodici mesi e dell'anno scolastico, come giornate "
                                             "intere"),
                              this)),
      bbt_esporta(new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Esporta..."), this)),
      bbt_esci(new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Esci"), this)),
      m_dm(dm),
      m_folder(QDir::homePath())
{
    setObjectName(QStringLiteral("frm_cal"));
    setWindowTitle(QStringLiteral("Velmora - Esporta calendario"));
    // Over the main window alone: an alarm that rings meanwhile stays usable.
    setWindowModality(Qt::WindowModal);
    chk_tutte->setObjectName(QStringLiteral("chk_tutte"));
    chk_feste->setObjectName(QStringLiteral("chk_feste"));
    bbt_esporta->setObjectName(QStringLiteral("bbt_esporta"));
    bbt_esci->setObjectName(QStringLiteral("bbt_esci"));

    auto *intro = new QLabel(QStringLiteral("Le scadenze di questo computer e quelle per tutti, da oggi in poi, in un "
                                            "file che il calendario del telefono o del programma di posta può "
                                            "importare, con l'avviso all'ora di ogni scadenza; quelle eliminate vi "
                                            "compaiono come annullate.\n"
                                            "Importare il file nuovo nel calendario che ha già quello vecchio non "
                                            "basta sempre: Thunderbird salta le scadenze che ha già, anche se cambiate o "
                                            "eliminate, e Outlook le aggiunge una seconda volta. Perché il calendario sia "
                                            "giusto con ogni programma, si importa ogni volta in un calendario apposito, "
                                            "dopo aver eliminato quello dell'importazione precedente: la guida (Aiuto) "
                                            "spiega come, programma per programma."),
                             this);
    intro->setWordWrap(true);
    auto *layout = new QGridLayout(this);
    layout->addWidget(intro, 0, 0, 1, 3);
    layout->addWidget(chk_tutte, 1, 0, 1, 3);
    layout->addWidget(chk_feste, 2, 0, 1, 3);
    layout->addWidget(bbt_esporta, 3, 1);
    layout->addWidget(bbt_esci, 3, 2);
    layout->setColumnStretch(0, 1);
    // The width is fixed at 460, so the wrapped introduction sets the window's height.
    setFixedWidth(460);

    connect(bbt_esporta, &QPushButton::clicked, this, guardedSlot(this, &ExportWindow::exportNow));
    connect(bbt_esci, &QPushButton::clicked, this, [this] { guarded([this] { close(); }); });
}

void ExportWindow::openFromMenu()
{
    // Raising and activating bring forward a window that is already open behind others.
    show();
    raise();
    activateWindow();
}

void ExportWindow::exportNow()
{
    ExportEvents chosen;
    try {
        // The check boxes fill ExportChoice in field order: allDeadlines, then holidays.
        chosen = exportEvents(m_dm, {chk_tutte->isChecked(), chk_feste->isChecked()}, now().date());
    } catch (const std::exception &e) {
        dialogs().warning(notConnectedWarning(QString::fromUtf8(e.what())));
        return;
    }
    // Holidays count too, so with holidays chosen a file is written even when there are no
    // deadlines.
    if (chosen.events.isEmpty()) {
        dialogs().warning(QStringLiteral("Non ci sono scadenze da esportare con le scelte fatte: il calendario non è "
                                         "stato scritto."));
        return;
    }
    const QString file = dialogs().saveFile(QStringLiteral("Esporta calendario"), m_folder + QLatin1Char('/') + fileName,
                                            QStringLiteral("Calendario (*.ics)"));
    // An empty name ends the export with nothing written.
    if (file.isEmpty())
        return;
    try {
        writeCalendarFile(file, calendar::icsText(chosen.events, now(), calendar::Method::Publish));
    } catch (const Error &e) {
        dialogs().warning(e.text());
        return;
    }
    // The folder is remembered only after a successful write.
    m_folder = QFileInfo(file).absolutePath();
    QStringList what{counted(chosen.deadlines, QStringLiteral("scadenza"), QStringLiteral("scadenze"))};
    if (chosen.deleted > 0)
        what << counted(chosen.deleted, QStringLiteral("scadenza eliminata"), QStringLiteral("scadenze eliminate"));
    // The holiday count is listed whenever the box is checked, even at 0. For example: "8
    // scadenze, 2 scadenze eliminate e 3 festività".
    if (chk_feste->isChecked())
        what << counted(chosen.holidays, QStringLiteral("festività"), QStringLiteral("festività"));
    dialogs().information(
        QStringLiteral("Calendario esportato: %1 nel file \"%2\".").arg(listed(what), QDir::toNativeSeparators(file)));
    // The window closes only after a successful export; a failure leaves it open with its choices.
    close();
}

void offerCalendarExport(QAction &entry, Tdm &dm, QWidget *owner)
{
    // Each call creates another window under the owner, and another connection from the action.
    auto *window = new ExportWindow(dm, owner);
    entry.setEnabled(true);
    QObject::connect(&entry, &QAction::triggered, window, [window] { guarded([window] { window->openFromMenu(); }); });
}

} // namespace velmora
