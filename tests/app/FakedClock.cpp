#include "FakedClock.h"

#include <QFile>

namespace velmora::test {

namespace {

const QString library = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");

} // namespace

bool FakedClock::available()
{
    return QFile::exists(library);
}

FakedClock::FakedClock(const QString &program, const QByteArray &moment)
    : m_program(m_dir.filePath(QStringLiteral("velmora"))), m_clock(m_dir.filePath(QStringLiteral("orologio")))
{
    QFile::copy(program, m_program);
    set(moment);
}

void FakedClock::set(const QByteArray &moment) const
{
    QFile f(m_clock);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write("@" + moment + "\n");
}

bool FakedClock::start()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LD_PRELOAD"), library);
    env.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), m_clock);
    env.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(m_program, {});
    return process.waitForStarted();
}

} // namespace velmora::test
