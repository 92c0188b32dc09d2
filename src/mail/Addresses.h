#pragma once

#include <QString>
#include <QStringList>

namespace velmora::mail {

// The addresses of a recipient text: the pieces between commas, semicolons
// and white space, empty pieces left out.
QStringList splitAddresses(const QString &text);

// A text that may not stand in a header as it is: a line break in it would
// end the header and start another.
bool hasControlCharacter(const QString &text);

} // namespace velmora::mail
