// 1,000 annual deadlines generated into a year over a general list of
// 100,000 deadlines: the time of the run and its ratio to 1,000 bare
// INSERT-and-COMMIT statements of the same rows (goal: at most 1.5).
#include "Workload.h"

#include "db/Fdm.h"
#include "db/Sql.h"
#include "db/Statements.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "tables/YearlyGeneration.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdio>

using namespace velmora;

namespace {

constexpr int rows = 100000;
constexpr int annualRows = 1000;

// Yes to the question; what the run reports goes to the terminal.
class AnswerYes : public Dialogs {
public:
    bool question(const QString &) override { return true; }
    void warning(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void information(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text.left(200))); }
    void error(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void plain(const QString &) override {}
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return {}; }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
};

double elapsedMs(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AnswerYes answers;
    setDialogs(&answers);

    bench::BenchDatabase db;
    Tdm &dm = db.dm;
    bench::fillDeadlines(dm, rows);
    // Three times a day on every day of a common year, then some more.
    dm.run(QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE d DATE; BEGIN WHILE (i < %1) DO BEGIN "
                          "d = DATEADD(MOD(:i, 365) DAY TO DATE '2025-01-01'); "
                          "INSERT INTO annuali (giorno, mese, ora, scadenza) VALUES (EXTRACT(DAY FROM :d), "
                          "EXTRACT(MONTH FROM :d), LPAD(8 + :i / 365, 2, '0') || '.00', 'Scadenza annuale n. ' || :i); "
                          "i = i + 1; END END")
               .arg(annualRows));
    dm.open(dm.t_ann, sql::annualDeadlines());
    dm.open(dm.t_sca_timer, sql::generalList(dm));

    // Years to come, whatever year the bench runs in: the generation refuses a past one.
    const int thisYear = now().date().year();
    const int generated = thisYear + 4;
    // The annual rows, one statement and one commit each, into the year given.
    const auto bareInserts = [&dm](int year, int count) {
        for (int r = 0; r < count; ++r) {
            const QDate date(year, int(dm.t_ann.value(r, 1).toLongLong()), int(dm.t_ann.value(r, 0).toLongLong()));
            dm.run(QStringLiteral("INSERT INTO scadenze(scadenza,data,ora,letto,pc) VALUES('")
                   + testo_sql(dm.t_ann.value(r, 3).toString()) + QStringLiteral("', ") + data_sql(sql::dateText(date))
                   + QStringLiteral(", '") + dm.t_ann.value(r, 2).toString() + QStringLiteral("', '', 'tutti')"));
        }
    };
    // Neither timing pays for a cold engine.
    bareInserts(thisYear + 6, 100);

    QElapsedTimer t;
    t.start();
    bareInserts(thisYear + 5, dm.t_ann.rowCount());
    const double bare = elapsedMs(t);

    QPlainTextEdit failed, registered;
    YearlyGeneration generation(dm, failed, registered);
    t.start();
    generation.run(QString::number(generated));
    const double run = elapsedMs(t);
    setDialogs(nullptr);

    int stored = 0;
    for (int r = 0; r < dm.t_sca.rowCount(); ++r)
        if (dm.t_sca.value(r, 0).toDate().year() == generated)
            ++stored;
    std::printf("generation of %d annual deadlines over %d deadlines: %.0f ms (%d stored)\n", annualRows, rows, run, stored);
    std::printf("bare INSERT and COMMIT of the same rows: %.0f ms\n", bare);
    std::printf("ratio: %.2f (goal: at most 1.5)\n", run / bare);
    // The run reads this workstation's whole list once, at the end (the
    // page shows what was stored; the calendar's list, with the same
    // statement, takes the same rows); the duplicate test reads only the
    // year's deadlines. What is left is the loop itself, which must not
    // grow with the list.
    double read = 1e9;
    for (int i = 0; i < 3; ++i) {
        t.start();
        dm.open(dm.t_sca, sql::generalList(dm));
        read = std::min(read, elapsedMs(t));
    }
    std::printf("one read of the list: %.0f ms; the run less that read: %.0f ms, ratio %.2f\n", read, run - read,
                (run - read) / bare);
    return stored == annualRows ? 0 : 1;
}
