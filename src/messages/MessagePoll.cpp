#include "messages/MessagePoll.h"

#include "db/Fdm.h"
#include "messages/Messages.h"
#include "platform/Dialogs.h"
#include "platform/Sound.h"

#include <QScopeGuard>
#include <QTimer>

namespace velmora {

int firstMessageFor(const fb::ResultSet &messages, const QString &key, const QSet<qint64> &leftOut)
{
    const int pc = messages.columnIndex(QStringLiteral("pc"));
    const int id = messages.columnIndex(QStringLiteral("id"));
    for (int row = 0; row < messages.rowCount(); ++row)
        if (!messages.isNull(row, pc) && messages.value(row, pc).toString() == key
            && !leftOut.contains(messages.value(row, id).toLongLong()))
            return row;
    return -1;
}

QString messageBoxText(const QString &sender, const QString &message)
{
    return QStringLiteral("M E S S A G G I O !!!\n\nDA: ") + sender + QLatin1Char('\n') + message;
}

MessagePoll::MessagePoll(Tdm &dm, QTimer &timer_sms, QString sound)
    : m_dm(dm), m_timer(timer_sms), m_sound(std::move(sound))
{
}

void MessagePoll::tick()
{
    if (m_showing)
        return;
    removeShown();
    fb::ResultSet &t_sms = m_dm.t_sms;
    // Unreadable now: the next tick tries again.
    try {
        m_dm.reopen(t_sms);
    } catch (const std::exception &) {
        return;
    }
    const int row = firstMessageFor(t_sms, m_dm.pc, m_shown);
    if (row < 0)
        return;

    m_timer.stop();
    m_showing = true;
    // Back on whatever happens below; not once the connection was closed
    // meanwhile (the program ends, a restore): connecting again starts it.
    const auto resume = qScopeGuard([this] {
        m_showing = false;
        if (m_dm.connected())
            m_timer.start();
    });
    t_sms.setRow(row);
    const qint64 id = t_sms.value(QStringLiteral("id")).toLongLong();
    const QString text = messageBoxText(t_sms.value(QStringLiteral("utente")).toString(),
                                        t_sms.value(QStringLiteral("messaggio")).toString());
    sound().play(m_sound);
    dialogs().plain(text);
    m_shown.insert(id);
    removeShown();
    // The next tick reads the table anew in any case.
    try {
        m_dm.reopen(t_sms);
    } catch (const std::exception &) {
    }
}

// Not removed now (the connection is away): tried again at the next tick.
void MessagePoll::removeShown()
{
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        try {
            m_dm.run(messages::removeStatement(*it));
            it = m_shown.erase(it);
        } catch (const std::exception &) {
            return;
        }
    }
}

} // namespace velmora
