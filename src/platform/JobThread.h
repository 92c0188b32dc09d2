#pragma once

#include "platform/EndBounds.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

class QTimer;

namespace velmora {

// A long job (a copy of the database) on a thread of its own, so that the
// program keeps answering while it runs. Its lines and its end come back on
// the thread that made this object, as signals. A job told to stop that does
// not end within a bound is left behind, running on its own, so that it
// cannot keep the program from ending: what it refers to must outlive it (a
// copy of the job is kept; its lines then go nowhere). So is a job silent
// for longer than its silence bound (a server that accepts and then never
// answers): it ends at once, failed with an Error that says so.
class JobThread : public QObject {
    Q_OBJECT
public:
    using LineSink = std::function<void(const QString &)>;
    // Hands its lines to onLine as they come and ends soon after stop is set.
    using Job = std::function<void(const LineSink &onLine, const std::atomic<bool> &stop)>;

    // Starts the job at once.
    explicit JobThread(Job job, std::chrono::milliseconds silenceBound = jobSilenceBound, QObject *parent = nullptr);
    // Stops the job and waits for it within jobStopBound.
    ~JobThread() override;
    JobThread(const JobThread &) = delete;
    JobThread &operator=(const JobThread &) = delete;

    void stop();
    // Waits at most bound for the job's thread: true when it ended (failure()
    // then tells how), false when it was left behind.
    bool finish(std::chrono::milliseconds bound);
    // What the job threw, once finished.
    std::exception_ptr failure() const;

Q_SIGNALS:
    void line(const QString &text);
    // The job has ended, after its last line, or was given up as silent.
    // Always queued: a receiver may let go of this object (deleteLater).
    void ended();

private:
    // Time since the job started or last handed a line.
    std::chrono::milliseconds silence() const;
    void watchSilence();

    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::thread m_worker;
    QTimer *m_watch;
    const std::chrono::milliseconds m_silenceBound;
};

} // namespace velmora
