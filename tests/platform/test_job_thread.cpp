// A job on a thread of its own: its lines and its end come back in order,
// and a job that falls silent (a server that accepts and never answers) is
// given up with a text that says so, without waiting for it.
#include "platform/Error.h"
#include "platform/JobThread.h"

#include <QSignalSpy>
#include <QtTest>

#include <future>
#include <memory>

using namespace velmora;

class TestJobThread : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linesThenEnd();
    void silentJobGivenUp();
};

void TestJobThread::linesThenEnd()
{
    JobThread thread([](const JobThread::LineSink &onLine, const std::atomic<bool> &) {
        onLine(QStringLiteral("uno"));
        onLine(QStringLiteral("due"));
    });
    QStringList seen;
    connect(&thread, &JobThread::line, this, [&seen](const QString &l) { seen << l; });
    connect(&thread, &JobThread::ended, this, [&seen] { seen << QStringLiteral("fine"); });
    QTRY_COMPARE(seen, (QStringList{"uno", "due", "fine"}));
    QVERIFY(thread.finish(std::chrono::seconds(1)));
    QVERIFY(!thread.failure());
}

void TestJobThread::silentJobGivenUp()
{
    auto release = std::make_shared<std::promise<void>>();
    const std::shared_future<void> released = release->get_future().share();
    auto thread = std::make_unique<JobThread>([released](const JobThread::LineSink &, const std::atomic<bool> &) {
        released.wait();   // deaf to the stop, as a read that never returns
    }, std::chrono::seconds(2));
    QSignalSpy ended(thread.get(), &JobThread::ended);
    QVERIFY(ended.wait(10000));
    QVERIFY(!thread->finish(std::chrono::milliseconds(0)));
    try {
        std::rethrow_exception(thread->failure());
    } catch (const Error &e) {
        QCOMPARE(e.text(), QStringLiteral("Il server non risponde da 2 secondi: operazione annullata.\n"
                                          "Controllare che il server sia acceso e raggiungibile, poi riprovare."));
    }
    // Gone at once; the job ends later, on its own.
    thread.reset();
    release->set_value();
}

QTEST_GUILESS_MAIN(TestJobThread)
#include "test_job_thread.moc"
