#pragma once

#include "db/AlarmLog.h"
#include "fb/Attachment.h"
#include "fb/Error.h"
#include "fb/ResultSet.h"
#include "fb/Service.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <QString>

#include <functional>
#include <vector>

namespace velmora {

// The data module cannot reach the database: it was never connected, or the
// connection was lost. Pages tell it with the not-connected warning followed
// by text(); the general error report does the same.
class NotConnected : public fb::Error {
public:
    explicit NotConnected(const QString &cause, QList<long> codes = {});
    bool isWarning() const override { return true; }
    QString boxText() const override;
};

// The data module: the one connection of the workstation, its transactions,
// a result set for each list, the statement for every change and the lock
// slots. Every page reads and writes through it.
//
// Not a QObject: the shared transaction is called tr, which QObject::tr
// would shadow.
class Tdm {
public:
    Tdm() = default;
    ~Tdm();
    Tdm(const Tdm &) = delete;
    Tdm &operator=(const Tdm &) = delete;

    // This workstation's key, as the pc columns name it.
    QString pc;
    // Where the key is read from at every connection: the workstation's
    // address, which a laptop may get only after the program started.
    // Without one, the key stays as set.
    std::function<QString()> keyLookup;

    fb::Attachment db;
    QString databaseName;                 // the connection string

    fb::Transaction tr{db};               // shared by every result set
    fb::Transaction tr_query{db};
    fb::Statement query{tr_query};
    fb::Transaction tr_blocca{db};
    fb::Statement q_blocca{tr_blocca};
    fb::Transaction tr_blocca2{db};
    fb::Statement q_blocca2{tr_blocca2};
    fb::Transaction tr_blocca3{db};
    fb::Statement q_blocca3{tr_blocca3};

    fb::ResultSet t_sca, t_sca_gg, t_sca_timer, t_fes, t_ann, t_pc, t_sms, t_par, t_ente;

    // What this workstation showed, and the answers.
    AlarmLog alarmLog{*this};

    // Copy and restore of the database file, by the server of this workstation.
    fb::Service BackupService1{fb::Service::Action::Backup};
    fb::Service RestoreService1{fb::Service::Action::Restore};

    // Attaches to databaseName. A workstation whose connection names
    // localhost opens its own file through the embedded engine when no
    // server answers.
    void connect();
    // Ends the transactions (result sets' reads are kept as they are) and detaches.
    void disconnect();
    bool connected() const { return db.connected(); }
    // Connected through a server, not through the engine inside the program
    // (which takes any password).
    bool throughServer() const { return db.connected() && m_throughServer; }

    // Called once each time the connection turns out to be lost (a network
    // error, the server or the database shut down), after the data module
    // has let go of it: the main window reconnects. open(), reopen(), run()
    // and ping() then throw NotConnected, as they do while not connected.
    std::function<void()> connectionLost;
    // One round trip to the server, to notice a lost connection between reads.
    void ping();

    // Opens a result set with a statement; the busy pointer shows meanwhile,
    // except for the sets the timers reopen.
    void open(fb::ResultSet &set, const QString &sql);
    // False for a data module that works on a thread of its own (the
    // mail's): the pointer is none of its business.
    bool showsBusy = true;
    void reopen(fb::ResultSet &set);
    // The lists that show deadlines (the general list, the day list, the
    // calendar's), each with the statement it last had, once it has one,
    // and on the deadline it stood on while it is still there. Lists with
    // the same statement are read once.
    void rereadDeadlines();
    // The same for some of them.
    void rereadDeadlines(const std::vector<fb::ResultSet *> &lists);

    // How many statements open() and run() sent so far, and how many rows
    // open() read.
    qint64 statements() const { return m_statements; }
    qint64 rowsRead() const { return m_rowsRead; }

    // Runs one change statement in tr_query and commits it. On failure
    // nothing is committed, tr_query stays active and the next change's
    // commit ends it.
    void run(const QString &sql);
    // Runs statements that only make sense together in tr_query and commits
    // them at once: all of them or none.
    void run(const QStringList &statements);
    // run(), for changes that the database may refuse (rows breaking a
    // key, a table in use): false when it did, with the change undone, as
    // the next commit would try it again and fail. A lost connection throws.
    bool tryRun(const QStringList &statements);
    // run(), for a change made from a copy of a row read earlier without
    // holding it: the first statement's WHERE names the values the row must
    // still hold; only when it reached a row do the others run, and all are
    // committed at once. False, with nothing written, when it reached none.
    // On failure nothing of it stays for the next commit.
    bool runIfFound(const QStringList &statements);

    // Holds a row in lock slot 1 with the given lock statement and id.
    // False when another workstation holds it (or the lock cannot be taken).
    // takenBack is told when takeBack() lets the row go.
    bool blocca(const QString &lockStatement, qint64 id, std::function<void()> takenBack = {});
    // Releases lock slot "1", "2" or "3"; anything else does nothing.
    void sblocca(const QString &slot);
    // Releases lock slot 1 for another action of this workstation that
    // needs the row (an alarm answered): the page that held it is told,
    // and empties its fields.
    void takeBack();
    // Lock slot 1 still holds the row that blocca() took with this lock
    // statement and id: no release and no other row since.
    bool holds(const QString &lockStatement, qint64 id) const;

    // Lock slot 2 holds the mail being sent. Reads the rows of a SELECT ...
    // WITH LOCK in tr_blocca2, which then holds them against every other
    // transaction; false, holding nothing, when another one holds a row.
    bool holdInSlot2(fb::ResultSet &rows, const QString &selectWithLock);
    // Runs one change in tr_blocca2 and commits it: the rows are free again.
    // On failure the slot still holds them until sblocca "2".
    void commitSlot2(const QString &sql);

    // "(pc='tutti' OR pc='<key>')": this workstation's deadlines.
    QString pcFilter() const;

    // The login: ISC_USER / ISC_PASSWORD when set, otherwise the office's
    // credentials file, otherwise the login of earlier versions.
    static fb::Login login();

private:
    // Runs one database step; a lost connection is let go and reported.
    void guard(const std::function<void()> &step);
    void letGo();

    QString m_held;   // the statement that holds lock slot 1's row
    std::function<void()> m_takenBack;   // what the holder of slot 1 does when it is taken back
    bool m_throughServer = false;
    qint64 m_statements = 0;
    qint64 m_rowsRead = 0;
};

} // namespace velmora
