#pragma once

#include "platform/JobThread.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

// A small window that shows the lines of a long job, such as a copy of the
// database, while the job runs on a thread of its own: the program keeps
// answering (timers, repaints) instead of freezing until the job ends.
class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    using LineSink = JobThread::LineSink;
    using Job = JobThread::Job;

    explicit ProgressWindow(const QString &title, QWidget *parent = nullptr);

    // Shows the window and waits for the job, rethrowing what it threw. A
    // quit request (or the application's exit) or "Annulla" ends the wait
    // first: the job is told to stop and run() returns false, also when the
    // job had just ended. A job silent for jobSilenceBound is given up with
    // an Error that says so. A job that does not stop within jobStopBound is
    // left behind, running on its own (see JobThread).
    bool run(const Job &job);

    QLabel *lbl_servizio;
    QPlainTextEdit *memo_servizio;
    QPushButton *bbt_annulla;

protected:
    // The job cannot be left running behind a closed window.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace velmora
