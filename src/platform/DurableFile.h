#pragma once

#include <QString>

namespace velmora {

// Files that must survive a power cut once the program says they are there.

// Flushes a file's data to the disk. A file the program may not open (a
// server's, readable only by it) is flushed with the whole file system it
// lies on. Throws Error when the system refuses.
void syncFile(const QString &file);

// Flushes a folder's entries (a name just given or removed) to the disk.
// Throws Error when the system refuses.
void syncFolder(const QString &folder);

// Gives file the name target in one step, once its data are on the disk,
// and then flushes the folder: after a power cut, target is either the old
// file or the whole new one. Throws Error when the system refuses to flush
// the file or to rename it. Once renamed, the file is there whatever comes
// after: a folder that cannot be flushed is told by the text returned, the
// system's refusal (empty when it was flushed).
QString durableRename(const QString &file, const QString &target);

} // namespace velmora
