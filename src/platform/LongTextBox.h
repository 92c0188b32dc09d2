#pragma once

#include <QDialog>
#include <QMessageBox>

class QScreen;

namespace velmora {

// A message box for a text that a message box would stretch past the
// screen (a long list of entries): the text in a field that scrolls,
// the window within the screen's work area and within a 1366 by 768 screen.
// The same icon, caption and buttons; Esc answers as a message box does.
class LongTextBox : public QDialog {
    Q_OBJECT
public:
    LongTextBox(QMessageBox::Icon icon, const QString &caption, const QString &text,
                QMessageBox::StandardButtons buttons, QWidget *parent);

    // The text would make a message box taller than half the work area.
    static bool needed(const QString &text, const QScreen &screen);

    // The button the user chose.
    QMessageBox::StandardButton answer() const { return static_cast<QMessageBox::StandardButton>(result()); }

    void reject() override;

private:
    QMessageBox::StandardButton m_escape;
};

} // namespace velmora
