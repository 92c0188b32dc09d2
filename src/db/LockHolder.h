#pragma once

#include <QString>

#include <optional>

namespace velmora {

namespace fb {
class Attachment;
class Error;
} // namespace fb

class Tdm;

// Who holds a row that a change was refused for. Each workstation puts its
// key in a context variable of its attachment when it connects; the
// server's monitoring tables show that variable, with the transactions of
// the attachment, to every attachment of the same user (the office's
// account).
struct LockHolder {
    QString pc;     // the holder's workstation key
    QString user;   // its user in the directory, empty when it has none
};

namespace lockHolder {

// Puts the workstation key in the attachment's context. Best effort: a
// database that refuses it only leaves the holder of a lock unnamed.
void announce(fb::Attachment &db, const QString &pc);

// The workstation whose transaction the refusal names, and its user;
// nothing when the refusal names none, or that workstation did not say
// who it is (an older copy of the program).
std::optional<LockHolder> of(Tdm &dm, const fb::Error &refusal);

} // namespace lockHolder
} // namespace velmora
