#pragma once

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>

namespace velmora {

struct MailOutcome;

// What one round of the mail queue needs, taken on the thread that starts it.
struct MailRoundSetup {
    QString database;   // the connection string
    QString pc;         // this workstation's key
    QDateTime moment;   // the clock when the round began
    QString journal;    // this workstation's record of the mails handed over (MailJournal)
};

// One round of the mail queue, through an attachment of its own, meant for a
// thread of its own. First what the record says of mails handed over
// earlier is told to the database. Then every mail whose turn has come goes
// out, over one connection to the server while it keeps it: each attempt
// reads its deadline again (gone or moved: given up; a new address: mailed
// there), takes the mail ("in invio", with its Message-ID) before anything
// goes, and records its outcome. A failure of this mail's own leaves the
// next ones to go; a server away leaves them "non ancora tentata" until the
// next round. Another workstation's send left unfinished for two turns
// becomes "forse inviata"; mails queued more than a day ago are given up.
// Each outcome that a window may show goes to told as soon as it is known.
// Returns once done, or soon after stop is set.
void runMailRound(const MailRoundSetup &setup, const std::function<void(const MailOutcome &)> &told,
                  const std::atomic<bool> &stop);

} // namespace velmora
