#pragma once

#include "report/Report.h"

#include <QPrintPreviewDialog>

class QPrintPreviewWidget;

namespace velmora::report {

// Qt's preview window over a generated report, of which it keeps a copy:
// the page zoomed to fit, titled with the report's title; its print button
// opens Qt's print dialog. Not modal, so the tray menu and the timers go on
// while it is open; it closes when the program is asked to end. The dialog
// owns its printer: it reads the printer while it is built and while it is
// destroyed.
class PreviewWindow : public QPrintPreviewDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(const Report &report);

private:
    void paint(QPrinter *printer);
    void nameForScreenReaders(QPrintPreviewWidget &view);

    const Report m_report;
};

} // namespace velmora::report
