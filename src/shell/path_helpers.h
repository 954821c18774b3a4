#pragma once
// Small operations on path texts and files shared by the windows and the conversion.
// The separator is '/'.

#include <QString>

namespace shell {

// Shell special folder ids that the program knows.
enum SpecialFolderId : int { kDesktopFolderId = 0, kPersonalFolderId = 5 };

// The raw path buffer of a special folder: the path followed by its terminating NUL,
// or "" when the folder cannot be found.
QString specialFolder(const int& folderId);

// The desktop folder followed by '/'. `raw` is left holding SpecialFolder(0). When
// there is no desktop folder the home folder followed by '/' stands in; never fails.
QString desktopFolder(QString& raw);
QString desktopFolder();

// True when the path's modification time can be read: folders count, and so does a
// link, even a dangling one. Never fails.
bool fileExists(const QString& path);

// The text after the last '/'; the whole text without one; "" when it ends with '/'.
QString fileNamePart(const QString& path);

// The last path component without its last extension; a name without a dot stays
// whole.
QString baseName(const QString& path);

// Creates an empty file of our own at `path`, so that nobody can plant a link there before
// a tool writes it. Raises shell::Failure when the name is taken or cannot be made.
void reserveNewFile(const QString& path);

// Moves `replacement` over `target` in one step, so that the target is never missing.
// Raises shell::Failure when it cannot.
void replaceFile(const QString& replacement, const QString& target);

// Deletes the file; every failure is ignored.
void deleteFileQuietly(const QString& path);

// The application folder without a trailing '/' (the root stays "/").
QString applicationFolder();

// The permission bits of `path` when it is a real folder (not a link) owned by this
// user; -1 otherwise. What the program keeps for the user alone goes only into such a
// folder, so that nobody else can plant or remove anything there.
int ownFolderPermissions(const QString& path);

// The temporary folder for converted files: TEMP when set and not empty, as it is;
// otherwise a private <system temp>/ondavell-<uid> folder of mode 0700 that must be a
// real folder owned by the user. When that name is taken by anything else, a fresh
// private <system temp>/ondavell-<uid>-XXXXXX (mkdtemp) serves for the rest of the
// process. Returns "" when no safe folder can be had; `problem` then names the folder
// and the system's reason.
QString temporaryFolder(QString* problem = nullptr);

// Removes the stand-in folder temporaryFolder() made, when it is empty.
void removeFallbackTemporaryFolder();

} // namespace shell
