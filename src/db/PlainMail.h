#pragma once

#include <QStringList>

namespace velmora {

class Tdm;

// parametri.invio_in_chiaro: 'S' lets the mail go out without TLS even
// though it carries the LOGIN password; anything else requires TLS
// (STARTTLS, or port 465) whenever a user name is set.
namespace plainMail {

inline constexpr char column[] = "invio_in_chiaro";

// Upgrade step: adds the column, then allows sending in clear for a
// settings row whose server was already in use, so that no office stops
// mailing; the settings page says why it is unsafe. A row saved since by
// this program holds 'S' or 'N' and is left as it is. Appends what it ran.
void addConsent(Tdm &dm, QStringList &ran);

} // namespace plainMail
} // namespace velmora
