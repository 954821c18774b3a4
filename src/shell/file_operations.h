#pragma once
// Operations on files that any step may need: names, and files taken or replaced in one
// step so that nobody can slip a link in between.

#include <QString>

namespace shell {

// The last path component without its last extension; a name without a dot stays
// whole.
QString baseName(const QString& path);

// Creates an empty file of our own at `path`, so that nobody can plant a link there before
// a tool writes it. Raises shell::Failure when the name is taken or cannot be made.
void reserveNewFile(const QString& path);

// Moves `replacement` over `target` in one step, so that the target is never missing.
// Raises shell::Failure when it cannot.
void replaceFile(const QString& replacement, const QString& target);

} // namespace shell
