// A workstation in a process of its own that sends the mails of the queue
// whose turn has come, at the moment given, and then waits: the test ends
// it abruptly, as a computer switched off in the middle of a send.
#include "alarms/MailQueue.h"
#include "db/Fdm.h"
#include "platform/Clock.h"
#include "widgets/PopupNotice.h"

#include <QApplication>

#include <cstdio>

namespace {

class FixedClock : public velmora::Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }

private:
    QDateTime m_at;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: mail_sender <connection> <workstation> <moment>\n");
        return 2;
    }
    const FixedClock clock(QDateTime::fromString(QString::fromLatin1(argv[3]), Qt::ISODate));
    velmora::setClock(&clock);
    velmora::Tdm dm;
    dm.databaseName = QString::fromLocal8Bit(argv[1]);
    dm.pc = QString::fromLocal8Bit(argv[2]);
    try {
        dm.connect();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    velmora::PopupNotice notice;
    velmora::MailQueue mails(dm, notice);
    mails.retry();
    return app.exec();
}
