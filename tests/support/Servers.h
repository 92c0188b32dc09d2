#pragma once

#include <QString>

namespace velmora::test {

// The host of the Firebird server on loopback, for tests that need the real
// server: "localhost" when scripts/test started one (it sets
// $VELMORA_FBSERVER) or when 127.0.0.1:3050 accepts a connection within one
// second; empty otherwise, and such tests skip.
QString fbServerAddress();

// Declares `host`, the server on loopback, or ends the test function:
// skipped where no server runs, failed when the test script started one
// that does not answer.
#define VELMORA_SERVER_OR_SKIP(host)                                                   \
    const QString host = velmora::test::fbServerAddress();                             \
    if (host.isEmpty()) {                                                              \
        if (qEnvironmentVariableIsSet("VELMORA_FBSERVER"))                             \
            QFAIL("the test script started a server, but none answers");               \
        QSKIP("no Firebird server on loopback");                                       \
    }

// True when fbServerAddress() is not empty.
bool fbServerRunning();

// The server runs as another user: it may enter folder, make files there,
// and read and write every file in it.
void shareWithServer(const QString &folder);

} // namespace velmora::test
