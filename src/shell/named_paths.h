#pragma once
// Paths that arrive from outside the program (its command line, "Open With", a drop):
// a name that is not valid UTF-8 has no faithful text, and its decoded text could name
// another file, so it is refused at every door as the folder scans leave it out.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace shell {

// The program's arguments after the program's name. An argument whose bytes are not
// valid UTF-8 comes as a marked text that names no file (see isRefusedName).
QStringList programArguments(int argc, const char* const* argv);

// A name given as bytes (a line of a list another tool wrote): its text when the bytes
// are valid UTF-8, else a marked text as above.
QString nameFromBytes(const QByteArray& bytes);

// True for such a marked argument; refusedNameShown() gives it for a message, each
// byte that is not UTF-8 as "\xHH".
bool isRefusedName(const QString& argument);
QString refusedNameShown(const QString& argument);

// The local path of a file:// URL (with no host or "localhost"). A path whose
// percent-decoded bytes are not UTF-8 comes as a marked text as above; a URL of another
// kind, or naming another machine, gives nothing.
std::optional<QString> localPathOf(const QUrl& url);

// A command-line argument as a path: a file:// URL as its local path, anything else as
// it is, made absolute against the current folder. Marked texts stay as they are.
QString pathOfArgument(const QString& argument);

} // namespace shell
