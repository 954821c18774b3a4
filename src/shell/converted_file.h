#pragma once
// A file a conversion run made, as the results take it over.

#include <QList>
#include <QString>

namespace shell {

struct ConvertedFile {
    QString displayName; // the source's name with ".mp3" in place of its extension
    QString path;        // the converted file inside the run folder
    QString sourcePath;  // the file it was converted from
};

// What a run hands over: its files, in source order, and the folder that holds them.
// Discarding the files removes the folder too.
struct ConvertedBatch {
    QString runFolder;
    QList<ConvertedFile> files;
};

} // namespace shell
