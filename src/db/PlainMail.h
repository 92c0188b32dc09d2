#pragma once

#include <QStringList>

namespace velmora {

class Tdm;

// parametri.invio_in_chiaro: 'S' lets the mail go out without TLS even
// though it carries the LOGIN password; anything else requires TLS
// (STARTTLS, or port 465) whenever a user name is set.
// parametri.tls_visto: the server ("host:port") that offered TLS on an
// earlier send; from it TLS is required whatever invio_in_chiaro says, so
// that an offer stripped on the way is refused, not obeyed.
namespace plainMail {

inline constexpr char column[] = "invio_in_chiaro";
inline constexpr char tlsColumn[] = "tls_visto";

// Upgrade step: adds the two columns. Nothing is ticked: an office whose
// server offers no encryption is told so by its first mail, and decides.
// Appends what it ran.
void addConsent(Tdm &dm, QStringList &ran);

// "host:port", as tls_visto holds it.
QString serverOf(const QString &host, int port);
// The statement that remembers that the server offered TLS.
QString rememberTls(const QString &host, int port);

} // namespace plainMail
} // namespace velmora
