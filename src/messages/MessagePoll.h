#pragma once

#include <QSet>
#include <QString>

class QTimer;

namespace velmora {

class Tdm;

namespace fb {
class ResultSet;
}

// The row of the first message for the workstation key, leaving out the
// messages with the keys given; -1 when none.
int firstMessageFor(const fb::ResultSet &messages, const QString &key, const QSet<qint64> &leftOut = {});

// The text of the box that shows a message.
QString messageBoxText(const QString &sender, const QString &message);

// Looks for a message for this workstation at each tick of timer_sms: plays
// the message sound, shows the message and removes it. One message a tick;
// the timer is off while the message is shown.
//
// A workstation never shows two messages at once, and a message only once:
// a tick that comes while a message is shown (a reconnection starts the
// timer again) does nothing, and a message whose removal failed is removed
// at a later tick instead of being shown again.
class MessagePoll {
public:
    MessagePoll(Tdm &dm, QTimer &timer_sms, QString sound);

    void tick();

private:
    void removeShown();

    Tdm &m_dm;
    QTimer &m_timer;
    QString m_sound;
    bool m_showing = false;
    QSet<qint64> m_shown;   // shown, not removed yet
};

} // namespace velmora
