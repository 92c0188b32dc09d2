#pragma once

#include <QString>

#include <ctime>

namespace velmora {

// The database file held against every Firebird engine of this computer,
// the server's and those inside programs: each opens a database file under
// an exclusive flock, so while this holds the file no engine has it open and
// none can open it. A file that is not there holds nothing.
class HeldDatabase {
public:
    // Throws Error when an engine has the file open (a restore of another
    // program's, said as such), or it cannot be read.
    explicit HeldDatabase(const QString &file);
    ~HeldDatabase();
    HeldDatabase(const HeldDatabase &) = delete;
    HeldDatabase &operator=(const HeldDatabase &) = delete;

    // Puts replacement in the file's place in one step, once its data are
    // on the disk, and flushes the folder after; until then the file stays
    // as it is. The replacement must be what a restore made since the file
    // was held (a regular file with one name, not a link a member of the
    // group put under its name), and is shared as the file was through the
    // open file; where it cannot be (a server's file, which only root may
    // hand over), the text returned says what to run. Throws Error when the
    // system refuses before the swap, or the replacement is not the
    // restore's; a folder that cannot be flushed after the swap is told in
    // the text returned.
    QString replaceWith(const QString &replacement);

private:
    QString m_file;
    time_t m_since;
    int m_fd = -1;
};

} // namespace velmora
