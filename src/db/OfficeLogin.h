#pragma once

#include "fb/Attachment.h"

#include <QString>

#include <optional>

namespace velmora::office {

// The Firebird user that velmora-server-setup makes for the office: every
// workstation logs in as it, SYSDBA keeps a password nobody needs.
QString officeUser();

// Where the login came from, which decides what to say when it is refused.
enum class Source {
    Environment,   // ISC_USER / ISC_PASSWORD
    SystemFile,    // written by the setup command, or copied from the server
    UserFile,      // typed once on this workstation
    Published,     // nothing set up: SYSDBA with the password of earlier versions
};

struct Credentials {
    fb::Login login;
    Source source;
};

// The office's credentials file: $VELMORA_CREDENTIALS, by default
// /etc/velmora/ufficio.conf (mode 0640, root and the office's group).
QString systemFile();
// This user's own copy: $XDG_CONFIG_HOME/velmora/ufficio.conf (mode 0600).
QString userFile();

// "ISC_USER=..." and "ISC_PASSWORD=..." lines; nothing when the file cannot
// be read or lacks either.
std::optional<fb::Login> readFile(const QString &file);

// The environment first, then the office's file, then this user's, then
// the login of earlier versions.
Credentials credentials();

// SYSDBA with the password printed in earlier versions' instructions.
fb::Login publishedLogin();

// Keeps the office's password where this user can write it: the office's
// file when its folder is writable (0640), otherwise this user's (0600).
// Returns the file written. Throws Error when neither can be written.
QString store(const QString &password);

// Attaches with the login and lets go: false when the server refuses the
// user name or password; any other failure is thrown.
bool accepts(const QString &connection, const fb::Login &login);

// The server at connection still lets SYSDBA in with the published
// password. False when it cannot tell.
bool openToPublished(const QString &connection);

// Texts for the office staff.
QString passwordTitle();
QString passwordPrompt();
QString wrongPassword();
QString noPasswordGiven();
// A login from the office's file (or the environment) that the server refuses.
QString refused(Source source);
// A server still open to SYSDBA's published password: the whole warning (the
// log, the tooltip), and its one line for the status bar.
QString openServerWarning();
QString openServerNotice();

} // namespace velmora::office
