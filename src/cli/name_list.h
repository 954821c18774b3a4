#pragma once
// A list of names from another tool (--files-from), read in bounded memory: a name
// longer than the system's path limit ends the reading, so that an endless stream
// (/dev/zero) never fills the memory.

#include <QByteArray>
#include <QIODevice>
#include <functional>

namespace cli {

// The longest path the system takes, in bytes, without its terminating NUL.
qsizetype longestPath();

enum class ListEnd { Complete, NameTooLong, ReadFailed };

// Hands each name of `list` to `take` in order, one per line or NUL-separated, empty
// entries dropped; a line's carriage return is kept (it may be part of a name). Stops
// at the first entry longer than longestPath() (and at as long a run of empty ones),
// leaving its first bytes in `tooLong`.
ListEnd readNameList(QIODevice& list, bool nulSeparated,
                     const std::function<void(const QByteArray& name)>& take,
                     QByteArray* tooLong = nullptr);

} // namespace cli
