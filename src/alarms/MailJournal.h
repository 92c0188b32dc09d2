#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace velmora {

// This workstation's own record, on its disk, of the mails it hands to the
// server, by Message-ID: that the whole mail went, and whether the server
// took it. What the database could not be told (its connection died, the
// program was ended) is told from here at the next round, and a mail that
// may have gone is not sent twice.
class MailJournal {
public:
    enum class Phase {
        DataSent,      // the whole mail is with the server, its answer not yet
        Accepted,      // the server took it
        NotAccepted,   // the server did not take it: it may be sent again
    };
    struct Entry {
        Phase phase = Phase::DataSent;
        QString answer;
    };

    // In the user's state folder: $XDG_STATE_HOME/velmora, by default
    // ~/.local/state/velmora.
    static QString defaultFile();

    explicit MailJournal(QString file) : m_file(std::move(file)) {}

    // What the database has still to be told, by Message-ID. The file keeps
    // only that much.
    QHash<QByteArray, Entry> pending() const;
    // On the disk before it returns, as far as the disk allows: a record
    // that cannot be written leaves the mail to go all the same.
    void record(const QByteArray &messageId, Phase phase, const QString &answer = {}) const;
    // The database was told: forgotten.
    void told(const QByteArray &messageId) const;

private:
    void append(const QByteArray &messageId, const QString &phase, const QString &answer) const;

    QString m_file;
};

} // namespace velmora
