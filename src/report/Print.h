#pragma once

#include <QString>

class QPrinter;

namespace velmora::report {

class Report;

// A4 portrait, the whole sheet addressable (the layout keeps its own
// margins), the job named after the report.
void setUpPrinter(QPrinter &printer, const QString &title);
// Lays the generated report out for the printer and paints every page.
void print(const Report &report, QPrinter &printer);
// The report as a PDF file.
void printToPdf(const Report &report, const QString &file);

// Shows a generated report in a window of its own, which the user prints
// from and closes; the call does not wait for that. Tests install their
// own to print without a window.
class Preview {
public:
    virtual ~Preview() = default;
    // The report is copied: the window may outlive the caller's.
    virtual void show(const Report &report) = 0;
    // A preview of the report with that title is on screen (minimised too).
    virtual bool isOpen(const QString &title) const
    {
        Q_UNUSED(title)
        return false;
    }
    // Brings forward the open preview of the report with that title, out of
    // the task bar when minimised; a preview without a window has nothing to bring.
    virtual void raise(const QString &title) { Q_UNUSED(title) }
};

// The installed preview; the preview window unless a test installed its own.
Preview &preview();
// Installs a replacement (not owned); nullptr puts the window back.
void setPreview(Preview *replacement);

} // namespace velmora::report
