#pragma once
// Folders of a tree whose paths are longer than the system takes: no tool could open a
// file in them by its path, but each FLAC file there is still named, so that a run
// counts it rather than leave it out in silence.

#include <QString>
#include <QStringList>

namespace cli {

struct DeepFolders {
    QStringList files;       // the FLAC files
    QStringList tooDeep;     // folders below the levels the walk may enter, not entered
    QStringList othersLinks; // links of another user's to folders or FLAC files, not followed
};

// What is in and below `folder` (an absolute path of any length), found as -r finds it:
// hidden folders and names starting with '~' left out, as are names that are not valid
// UTF-8, and folders more than `levelsLeft` levels below it. Folders are opened one name
// at a time, and only one way down is held open at once.
DeepFolders flacFilesBelowLongPath(const QString& folder, int levelsLeft);

} // namespace cli
