/*
 * Splits the "server:path" text of the connection file and tells whether the server part points at
 * this workstation.
 */
#include "db/ConnectionString.h"

#include "platform/HostAddress.h"

namespace velmora {

ConnectionString ConnectionString::parse(const QString &text)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    // A path may itself hold a colon; the server part never holds a path separator.
    if (colon <= 0 || text.left(colon).contains(QLatin1Char('\\')))
        return {QString(), text};
    const QString server = text.left(colon);
    if (server.startsWith(QLatin1Char('/')))
        return {QString(), text};
    // E.g. "srv/3050:D:\db\x.fdb" gives server "srv/3050" and path "D:\db\x.fdb", since only the
    // first colon splits.
    return {server, text.mid(colon + 1)};
}

QString ConnectionString::host() const
{
    return server.section(QLatin1Char('/'), 0, 0).trimmed();
}

bool ConnectionString::isLoopback() const
{
    const QString host = this->host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
           || host == QLatin1String("127.0.0.1");
}

bool ConnectionString::namesThisWorkstation(const QString &key) const
{
    const QString host = this->host();
    // A bare path has no host and never counts as this workstation.
    if (host.isEmpty())
        return false;
    // The key must match exactly; the host name is compared ignoring case.
    return isLoopback() || host == key
           || host.compare(hostName(), Qt::CaseInsensitive) == 0;
}

} // namespace velmora
