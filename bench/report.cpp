// The deadline list of 10,000 rows printed to a PDF file, as "Stampa
// scadenze generali" does with the preview replaced by the file: the time
// from the button to the finished file, and the page count (goal: at most 2 s).
// Then the same 10,000 deadlines exported as a calendar file, from the
// reading to the file written (goal: at most 0.5 s).
#include "Workload.h"

#include "calendar/Ics.h"
#include "db/Fdm.h"
#include "db/Statements.h"
#include "export/CalendarExport.h"
#include "institution/PrintedLists.h"
#include "report/Print.h"
#include "report/Report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstdio>

using namespace velmora;

namespace {

constexpr int rows = 10000;
constexpr int rounds = 3;

class PdfFile : public report::Preview {
public:
    void show(const report::Report &report) override
    {
        report::printToPdf(report, file);
        elapsedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        QPrinter printer(QPrinter::HighResolution);
        report::setUpPrinter(printer, report.layout().title);
        pages = static_cast<int>(report.layOut(printer).size());
    }
    QString file;
    QElapsedTimer clock;   // started at the button
    double elapsedMs = 0;
    int pages = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    bench::BenchDatabase db;
    Tdm &dm = db.dm;
    bench::fillDeadlines(dm, rows, true);
    dm.open(dm.t_sca, sql::generalList(dm));

    QTemporaryDir dir;
    PdfFile pdf;
    pdf.file = dir.filePath(QStringLiteral("scadenze.pdf"));
    report::setPreview(&pdf);
    PrintedLists lists(dm);

    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        pdf.clock.start();
        lists.print(PrintedLists::List::Deadlines);
        best = std::min(best, pdf.elapsedMs);
    }
    std::printf("deadline list: %d rows, %d pages, best of %d: %.0f ms (goal at most 2000 ms)\n", dm.t_sca.rowCount(),
                pdf.pages, rounds, best);

    const QString ics = dir.filePath(QStringLiteral("scadenze.ics"));
    double bestExport = 1e9;
    qsizetype events = 0;
    QElapsedTimer clock;
    for (int i = 0; i < rounds; ++i) {
        clock.start();
        const ExportEvents chosen = exportEvents(dm, {true, false}, QDate(2026, 1, 1));
        writeCalendarFile(ics, calendar::icsText(chosen.events, QDateTime::currentDateTime(), calendar::Method::Publish));
        bestExport = std::min(bestExport, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        events = chosen.events.size();
    }
    std::printf("calendar export: %lld deadlines, %lld KiB, best of %d: %.0f ms (goal at most 500 ms)\n",
                static_cast<long long>(events), static_cast<long long>(QFileInfo(ics).size() / 1024), rounds, bestExport);
    return best <= 2000 && bestExport <= 500 ? 0 : 1;
}
