#pragma once

#include "fb/Service.h"

#include <QDate>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace velmora {

class Tdm;

// Copy, restore and purge of the database.
namespace maintenance {

using LineSink = std::function<void(const QString &)>;
// A piece of work that reads a service's output, handing its lines on.
using Job = std::function<void(const LineSink &onLine, const std::atomic<bool> &stop)>;
// Runs a job to its end; false when the wait was given up (the program quits).
using Runner = std::function<bool(const Job &)>;

// The copy of the given day: "09-12-2024.copia".
QString copyName(const QDate &day);

// Where the services of a connection run: its server, or the engine inside
// the client for a bare path and for a loopback server that does not answer.
fb::ServiceSite siteOf(const QString &connection);

// What a service needs from the data module, taken on the program's thread
// before its job starts: the job itself reads nothing that the program may
// change meanwhile (the connection step rewrites the database's name).
struct ServiceCall {
    fb::ServiceSite site;
    fb::Login login;
};
ServiceCall serviceCall(const Tdm &dm);

// What a copy or a restore did: done once the new file took its name, also
// when the run was given up just after. notice, when not empty, tells what
// the user must still know or do (the folder could not be flushed after the
// rename, the restored file could not be given the old one's group).
struct Outcome {
    bool done = false;
    QString notice;
    explicit operator bool() const { return done; }
};

// What the job of a copy did, told as it goes: read once it ended.
class CopyReport {
public:
    void checked(const QString &check);
    void renamed(const QString &notice);
    // What the check found, with verify.
    QString check() const;
    bool isRenamed() const;
    QString notice() const;

private:
    mutable std::mutex m_lock;
    QString m_check;
    bool m_renamed = false;
    QString m_notice;
};

// Backs the database file up through BackupService1 into a work file beside
// copyFile, which takes copyFile's name, flushed to the disk, only once the
// service has told that it finished: a copy that fails, or is given up,
// leaves an earlier copyFile as it was and no file of its own. With verify,
// the copy is first restored into a scratch database beside the database,
// checked (checkRestored) and removed, so that a copy that cannot be
// restored is told and not kept. Throws Error with the service's own lines
// when the copy fails; not done when the run was given up before the rename.
Outcome copy(Tdm &dm, const QString &database, const QString &copyFile, const Runner &run, bool verify = false);

// The job of copy(), for a runner of the caller's: backup names the
// database and the copy file; report learns what it did.
Job copyJob(const ServiceCall &call, fb::Service backup, bool verify, std::shared_ptr<CopyReport> report);

// One copy or restore at a time in this program: a copy reads the database
// that a restore is about to replace. Held for as long as the service runs.
class ServiceTurn {
public:
    // Throws Error, refusal()'s text, when another one runs. holder says what
    // this one is, for the refusal of the next.
    explicit ServiceTurn(const QString &holder = QStringLiteral("una copia o un ripristino del database"));
    ~ServiceTurn();
    ServiceTurn(const ServiceTurn &) = delete;
    ServiceTurn &operator=(const ServiceTurn &) = delete;

    // What refuses a copy or a restore now; empty when none runs.
    static QString refusal();
};

// Restores copyFile into a scratch file beside the database through
// RestoreService1 and, once the whole copy is there, checked online
// (checkRestored) and flushed to the disk, puts it in the database's place
// in one step. The database file is held against every engine from the
// start to the swap, so that no workstation writes to it meanwhile; one that
// holds it at the start refuses the restore, and so does a restore already
// running. A damaged copy, a file that is no copy, a database the engine
// left shut down, a failure or a quit at any point leave the database as it
// was. Scratch files of the run, and those that earlier runs left, never
// stay. Throws Error (with the service's own lines when the service fails).
// Not done when the run was given up. The data module must be disconnected.
Outcome restore(Tdm &dm, const QString &copyFile, const QString &database, const Runner &run);

// A typed date d/m/yyyy (leading zeros optional); nullopt when it is none.
std::optional<QDate> typedDate(const QString &text);

// Deletes every deadline dated before limit, or every deadline without one,
// and the alarm log of the deadlines of those days; lock slot 1 is released
// first, and the deadline lists are read again.
void purgeBefore(Tdm &dm, const std::optional<QDate> &limit);
// Deletes every deadline whose text holds the word, ignoring case ("%" and
// "_" act as wildcards); then as purgeBefore.
void purgeWord(Tdm &dm, const QString &word);

} // namespace maintenance
} // namespace velmora
