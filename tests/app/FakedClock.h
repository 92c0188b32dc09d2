#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace velmora::test {

// The program as a process of its own, offscreen, under a wall clock that the
// test sets and moves (libfaketime), while the monotonic clock that its
// timers count on goes on as before.
class FakedClock {
public:
    // True where libfaketime is installed (scripts/deps installs it).
    static bool available();

    // A copy of program (another test may run the build's copy meanwhile),
    // its wall clock at moment ("2026-12-10 13:00:00").
    FakedClock(const QString &program, const QByteArray &moment);

    // Moves the wall clock to moment.
    void set(const QByteArray &moment) const;
    // Starts the program; false when it did not start.
    bool start();

    QProcess process;

private:
    QTemporaryDir m_dir;
    QString m_program;
    QString m_clock;
};

} // namespace velmora::test
