#pragma once

#include <QString>

#include <sys/stat.h>

namespace velmora {

// A file of the shared tree, where every member of the office's group may
// put a link or another name in place of any file, opened for a change of
// its group, mode or data: never through a link, never a pipe or a device,
// never a file that has a second name elsewhere (a hard link to another
// user's file). What is done is done on the open file, so the name may
// change meanwhile without leading the change anywhere else.
class TreeFile {
public:
    explicit TreeFile(const QString &path);
    ~TreeFile();
    TreeFile(const TreeFile &) = delete;
    TreeFile &operator=(const TreeFile &) = delete;

    // False when the name is none of those (error() says why: ELOOP for a
    // link, EINVAL for a file of another kind or with another name) or the
    // system refused to open it.
    bool opened() const { return m_fd >= 0; }
    int error() const { return m_error; }
    const struct stat &status() const { return m_status; }

    // Only the owner may: false otherwise.
    bool setMode(mode_t mode) const;
    // The group and permissions of model.
    bool shareAs(const struct stat &model) const;
    // Flushes its data to the disk. Throws Error when the system refuses.
    void sync(const QString &shownName) const;

private:
    int m_fd = -1;
    int m_error = 0;
    struct stat m_status {};
};

} // namespace velmora
