#include "platform/JobThread.h"

#include "platform/Error.h"

#include <QTimer>

#include <condition_variable>
#include <mutex>

namespace velmora {

using Clock = std::chrono::steady_clock;

// What this object and its job's thread share. A job left behind keeps it
// alive and touches nothing else.
struct JobThread::Shared {
    std::atomic<bool> stop{false};
    std::atomic<Clock::rep> lastSign{Clock::now().time_since_epoch().count()};
    std::mutex lock;
    std::condition_variable endedCondition;
    // Under lock.
    bool finished = false;
    bool leftBehind = false;
    std::exception_ptr failure;   // once left behind, what the owner was told

    // Runs f on the owner's thread, unless the job was left behind.
    void post(JobThread *owner, std::function<void()> f)
    {
        const std::lock_guard held(lock);
        if (!leftBehind)
            QMetaObject::invokeMethod(owner, std::move(f), Qt::QueuedConnection);
    }
};

JobThread::JobThread(Job job, std::chrono::milliseconds silenceBound, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_watch(new QTimer(this)), m_silenceBound(silenceBound)
{
    m_worker = std::thread([this, shared = m_shared, job = std::move(job)] {
        std::exception_ptr failure;
        try {
            job([this, &shared](const QString &text) {
                shared->lastSign = Clock::now().time_since_epoch().count();
                shared->post(this, [this, text] { Q_EMIT line(text); });
            }, shared->stop);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard held(shared->lock);
            if (!shared->leftBehind)
                shared->failure = failure;
            shared->finished = true;
        }
        shared->endedCondition.notify_all();
        // Posted after the last line, so every line is handed on first.
        shared->post(this, [this] {
            m_watch->stop();
            Q_EMIT ended();
        });
    });
    m_watch->setInterval(1000);
    connect(m_watch, &QTimer::timeout, this, &JobThread::watchSilence);
    m_watch->start();
}

void JobThread::watchSilence()
{
    if (silence() < m_silenceBound)
        return;
    stop();
    {
        const std::lock_guard held(m_shared->lock);
        if (m_shared->finished)
            return;   // its end is on its way
        m_shared->leftBehind = true;
        m_shared->failure = std::make_exception_ptr(
            Error(QStringLiteral("Il server non risponde da %1 secondi: operazione annullata.\n"
                                 "Controllare che il server sia acceso e raggiungibile, poi riprovare.")
                      .arg(std::chrono::duration_cast<std::chrono::seconds>(m_silenceBound).count())));
    }
    m_worker.detach();
    m_watch->stop();
    // Queued as the job's own end is: the owner may let go of this object then.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT ended(); }, Qt::QueuedConnection);
}

JobThread::~JobThread()
{
    stop();
    finish(jobStopBound);
}

void JobThread::stop()
{
    m_shared->stop = true;
}

bool JobThread::finish(std::chrono::milliseconds bound)
{
    if (!m_worker.joinable()) {
        const std::lock_guard held(m_shared->lock);
        return m_shared->finished;
    }
    std::unique_lock held(m_shared->lock);
    if (m_shared->endedCondition.wait_for(held, bound, [this] { return m_shared->finished; })) {
        held.unlock();
        m_worker.join();
        return true;
    }
    m_shared->leftBehind = true;
    held.unlock();
    m_worker.detach();
    return false;
}

std::exception_ptr JobThread::failure() const
{
    const std::lock_guard held(m_shared->lock);
    return m_shared->failure;
}

std::chrono::milliseconds JobThread::silence() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        Clock::now() - Clock::time_point(Clock::duration(m_shared->lastSign.load())));
}

} // namespace velmora
