#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace velmora {

// What became of one mail of the queue in a round, as the windows learn it.
struct MailOutcome {
    enum class Kind {
        Sent,        // the server took it
        Failed,      // tried, not taken: tried again later
        NotTried,    // not tried in this round (server or database away): tried later
        GivenUp,     // never to be sent (its deadline is gone, moved or without address)
        MaybeSent,   // handed over, and nobody can know whether it was taken
    };
    Kind kind = Kind::Failed;
    // The queue's key: the deadline and the moment it fell due.
    qint64 deadline = 0;
    QDate date;
    QString time;
    // Where it went, or was to go.
    QString address;
    // The server's answer when sent; the error, the reason or what is
    // known otherwise.
    QString text;
    // Not sent because the server offered no encryption where the password
    // needs it: the office must act.
    bool encryptionMissing = false;

    // The line an alarm window shows for it.
    QString line() const;
    // Another attempt follows by itself.
    bool retried() const { return kind == Kind::Failed || kind == Kind::NotTried; }
    // The key of the deadline's mail for its moment, as windows hold it.
    QString key() const;
    static QString keyOf(qint64 deadline, const QDate &date, const QString &time);

    // One line of text and back: the outcome crosses from the round's
    // thread to the windows' so.
    QString toLine() const;
    static MailOutcome fromLine(const QString &line);
};

// The lines of a window's mails, one for each, the latest outcome of each in
// its place, then the note on the next attempt while one of them waits for it.
class MailLines {
public:
    explicit MailLines(QString retryNote) : m_retryNote(std::move(retryNote)) {}
    void set(const MailOutcome &outcome);
    QString text() const;

private:
    struct Line {
        QString key;
        QString text;
        bool retried;
    };
    QString m_retryNote;
    QList<Line> m_lines;
};

} // namespace velmora
