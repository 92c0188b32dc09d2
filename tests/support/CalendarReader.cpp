/*
 * Runs read_calendar.py on the file under the system Python and parses the JSON it prints as one
 * object.
 */
#include "CalendarReader.h"

#include <QJsonDocument>
#include <QProcess>
#include <QtGlobal>

namespace velmora::test {

QJsonObject readCalendar(const QString &file)
{
    QProcess reader;
    // Debian's interpreter, which has python3-icalendar.
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(VELMORA_TEST_SUPPORT_DIR "/read_calendar.py"), file});
    // A timeout or a nonzero exit gives an empty object after a warning with the script's error
    // output.
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0) {
        qWarning("read_calendar.py failed on %s: %s", qPrintable(file), reader.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

} // namespace velmora::test
