#pragma once

#include <QString>

#include <exception>

namespace velmora {

namespace fb {
class Error;
}

// What the user reads when the operating system refuses the database file
// or the engine's lock files: what failed, what to check, then the server's
// own text.
QString databaseCreateFailure(const QString &file, const fb::Error &e);
QString databaseOpenFailure(const QString &file, const fb::Error &e);

// What the user reads when a workstation stops its quick attempts to
// connect: the cause as far as it is known, what to check, then the
// engine's own text (any other error's text when it is not the engine's).
QString databaseUnreachable(const QString &connection, const std::exception &e);

} // namespace velmora
