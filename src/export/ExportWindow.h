#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QCheckBox;
class QPushButton;

namespace velmora {

class Tdm;

// "Esporta calendario...": the deadlines into a calendar file (.ics) that
// a phone or a mail program imports, alarms included. Hidden until its
// menu entry shows it.
class ExportWindow : public QWidget {
    Q_OBJECT
public:
    explicit ExportWindow(Tdm &dm, QWidget *parent = nullptr);

    void openFromMenu();
    // "Esporta...": reads, asks where, writes.
    void exportNow();

    QCheckBox *chk_tutte;   // every deadline, the past ones too
    QCheckBox *chk_feste;   // the holidays of the year as whole days
    QPushButton *bbt_esporta;
    QPushButton *bbt_esci;

private:
    Tdm &m_dm;
    QString m_folder;   // where the last file went
};

// Gives the menu entry its window: one call from the main window.
void offerCalendarExport(QAction &entry, Tdm &dm, QWidget *owner);

} // namespace velmora
