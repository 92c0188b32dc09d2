#include "widgets/ProgressWindow.h"

#include "platform/EndBounds.h"
#include "platform/JobThread.h"
#include "platform/QuitRequest.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The pointer says "working, still answering" for as long as the job runs.
class BusyPointer {
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

} // namespace

ProgressWindow::ProgressWindow(const QString &title, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      lbl_servizio(new QLabel(QStringLiteral("Operazione in corso, attendere..."), this)),
      memo_servizio(new QPlainTextEdit(this)),
      bbt_annulla(new QPushButton(QStringLiteral("Annulla"), this))
{
    setObjectName(QStringLiteral("frm_servizio"));
    setWindowTitle(title);
    // Over the main window alone: an alarm window on screen stays usable.
    setWindowModality(Qt::WindowModal);
    lbl_servizio->setObjectName(QStringLiteral("lbl_servizio"));
    lbl_servizio->setBuddy(memo_servizio);
    memo_servizio->setObjectName(QStringLiteral("memo_servizio"));
    memo_servizio->setAccessibleName(lbl_servizio->text());
    memo_servizio->setReadOnly(true);
    memo_servizio->setLineWrapMode(QPlainTextEdit::NoWrap);
    bbt_annulla->setObjectName(QStringLiteral("bbt_annulla"));
    bbt_annulla->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbt_annulla);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbl_servizio);
    layout->addWidget(memo_servizio);
    layout->addLayout(buttons);
    resize(560, 320);
}

bool ProgressWindow::run(const Job &job)
{
    memo_servizio->clear();
    bbt_annulla->setEnabled(true);
    show();
    const BusyPointer busy;
    QEventLoop loop;
    JobThread thread(job);
    bool done = false;
    connect(&thread, &JobThread::line, memo_servizio, &QPlainTextEdit::appendPlainText);
    connect(&thread, &JobThread::ended, &loop, [&] {
        done = true;
        loop.quit();
    });
    // Annulla ends the wait at once; the job is told to stop below.
    const QMetaObject::Connection cancel = connect(bbt_annulla, &QPushButton::clicked, &loop, &QEventLoop::quit);
    // exec() also returns when the application exits (every nested loop
    // ends then), and returns at once once an exit is under way.
    connect(&QuitRequest::instance(), &QuitRequest::raised, &loop, &QEventLoop::quit);
    if (!quitRequested())
        loop.exec();
    disconnect(cancel);
    bbt_annulla->setEnabled(false);
    // A job that ended as the request came is given up all the same: what
    // it did is not to be taken on by a program that is ending.
    const bool completed = done && !quitRequested();
    if (!completed)
        thread.stop();
    thread.finish(jobStopBound);
    hide();
    if (!completed)
        return false;
    if (const std::exception_ptr failure = thread.failure())
        std::rethrow_exception(failure);
    return true;
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

void ProgressWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject the dialog while the job runs: Annulla says what it does.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

} // namespace velmora
