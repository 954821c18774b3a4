#pragma once
// Folders of a tree whose paths are longer than the system takes: no tool could open a
// file in them by its path, but each FLAC file there is still named, so that a run
// counts it rather than leave it out in silence.

#include <QString>
#include <QStringList>

namespace cli {

// The FLAC files in and below `folder` (an absolute path of any length), found as -r
// finds them: hidden folders and names starting with '~' left out, as are names that
// are not valid UTF-8. Folders are opened one name at a time.
QStringList flacFilesBelowLongPath(const QString& folder);

} // namespace cli
