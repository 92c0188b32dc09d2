// The report's own preview window, really opened: how it shows the report,
// what its printer is called, how it comes forward, and that it gives way
// when the program ends.
#include "platform/QuitRequest.h"
#include "report/PreviewWindow.h"
#include "report/Print.h"
#include "report/Report.h"

#include <QApplication>
#include <QPrintPreviewWidget>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using namespace velmora::report;

namespace {

const QString title = QStringLiteral("Elenco festività");

class Rows : public DataSource {
public:
    explicit Rows(int count) : m_count(count) {}
    int rowCount() const override { return m_count; }
    QString text(int row, const QString &) const override { return QStringLiteral("Riga %1").arg(row + 1); }

private:
    int m_count;
};

// One text row per detail band, under a title, numbered at the foot.
Layout listLayout()
{
    Layout layout;
    layout.title = title;
    layout.columnHeader = {20, Frame::Double, {{Content::Fixed, {}, QStringLiteral("ELENCO"), QRectF(0, 5, 190, 8)}}, {}};
    layout.detail = {5.6, Frame::Thin, {{Content::Column, QStringLiteral("festa"), {}, QRectF(1, 0.7, 140, 4.2)}}, {}};
    layout.pageFooter = {6, Frame::None, {{Content::PageNumber, {}, QStringLiteral("Pag."), QRectF(150, 1, 39, 4.2)}}, {}};
    return layout;
}

PreviewWindow *openPreview()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *preview = qobject_cast<PreviewWindow *>(w); preview && preview->isVisible())
            return preview;
    return nullptr;
}

} // namespace

class TestPreviewWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QuitRequest::instance().clear(); }
    void cleanup()
    {
        QuitRequest::instance().clear();
        // A window left open by a failing check goes before the next test.
        while (PreviewWindow *w = openPreview())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The program's preview: maximised, the whole page in view, titled and
    // its print job named after the report. The call does not wait for it;
    // once closed, it is gone.
    void shownAsTheReportAsks()
    {
        {
            const Rows rows(60);
            Report report(listLayout(), rows);
            report.generate();
            preview().show(report);
        }
        // The report of the caller is gone: the window prints its own copy.
        PreviewWindow *w = openPreview();
        QVERIFY(w);
        QVERIFY(preview().isOpen(title));
        QVERIFY(!preview().isOpen(QStringLiteral("Elenco scadenze annuali")));
        auto *view = w->findChild<QPrintPreviewWidget *>();
        QVERIFY(view);
        QTRY_COMPARE(view->pageCount(), 2);   // 60 rows of 5.6 mm under a 20 mm header and over a 6 mm footer
        QVERIFY(w->windowState().testFlag(Qt::WindowMaximized));
        QCOMPARE(view->zoomMode(), QPrintPreviewWidget::FitInView);
        QCOMPARE(w->windowTitle(), title);
        QCOMPARE(w->printer()->docName(), title);
        const QPointer<PreviewWindow> closed(w);
        w->close();
        QVERIFY(!preview().isOpen(title));
        QTRY_VERIFY(closed.isNull());
    }

    // Asked again while open, the preview comes before whatever window the
    // user went on with, also out of the task bar.
    void raisedWhenAskedAgain_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("behind another window") << false;
        QTest::newRow("minimised") << true;
    }
    void raisedWhenAskedAgain()
    {
        QFETCH(bool, minimised);
        const Rows rows(1);
        Report report(listLayout(), rows);
        report.generate();
        preview().show(report);
        PreviewWindow *w = openPreview();
        QVERIFY(w);
        QWidget other;
        other.show();
        other.activateWindow();
        if (minimised)
            w->showMinimized();
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        preview().raise(QStringLiteral("Elenco scadenze annuali"));   // none of that title is open
        QCOMPARE(QApplication::activeWindow(), &other);
        preview().raise(title);
        QVERIFY(!w->isMinimized());
        QTRY_COMPARE(QApplication::activeWindow(), w);
    }

    // The program is told to end while the preview is open: it closes.
    void endsOnQuitRequest()
    {
        const Rows rows(1);
        Report report(listLayout(), rows);
        report.generate();
        preview().show(report);
        QVERIFY(openPreview());
        QuitRequest::instance().request();
        QVERIFY(!openPreview());
        QVERIFY(!preview().isOpen(title));
    }

    // Asked to end already: no window opens at all.
    void notOpenedOnceEnding()
    {
        const Rows rows(1);
        Report report(listLayout(), rows);
        report.generate();
        QuitRequest::instance().request();
        preview().show(report);
        QCoreApplication::processEvents();
        QVERIFY(!openPreview());
    }

    // A PDF carries the report's title as its own.
    void pdfTitled()
    {
        const Rows rows(3);
        Report report(listLayout(), rows);
        report.generate();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("lista.pdf"));
        printToPdf(report, file);
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {file});
        QVERIFY(info.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n'));
        const QStringList titles = lines.filter(QRegularExpression(QStringLiteral("^Title:")));
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles[0].mid(6).trimmed(), title);
    }
};

QTEST_MAIN(TestPreviewWindow)
#include "test_preview_window.moc"
