#pragma once
// "Save Results": copies every converted file into the output folder under its display
// name and says "Done." at the end.

#include "platform/file_systems.h"
#include "platform/platform.h"
#include "results/converted_files.h"

#include <QList>
#include <QString>

namespace results {

// What became of one converted file in a save.
struct SavedFile {
    enum class Outcome { Saved, KeptBack, Failed };
    QString name;   // the name it was saved under, or would have been
    QString target; // its full path in the output folder
    Outcome outcome = Outcome::Saved;
    QString reason; // why it was kept back or failed
};

struct SaveReport {
    bool folderMissing = false; // nothing was tried
    QList<SavedFile> files;     // in row order
};

class ResultsSaver {
  public:
    // `fileSystems` tells which folders take only the names FAT, exFAT and NTFS take.
    explicit ResultsSaver(platform::MessageBoxes& messages,
                          const platform::FileSystems& fileSystems = platform::kernelFileSystems());

    // Without an existing folder (an empty text and a file's path count as missing)
    // nothing is copied. Otherwise each file is copied in row order, replacing a file
    // that was there before but never one this save wrote: a later result of the same
    // name gets "name (2).mp3". A file that is one of the run's sources (the same
    // device and inode) is never written over: it is kept back, "Is the source file". A
    // copy that fails is reported under the "Save Results" location and the next file
    // follows. The converted files stay as they are. Names are made to fit the folder's
    // file system first (shell::NameRule), and the numbering follows.
    SaveReport save(const ConvertedFiles& files, const QString& folder);
    // "Save Results" as the window does it: save(), then "Output folder not exists."
    // or, after the last file either way, "Done.".
    SaveReport saveAll(const ConvertedFiles& files, const QString& folder);

  private:
    void say(const QString& text, platform::MsgIcon icon);

    platform::MessageBoxes& messages_;
    const platform::FileSystems& fileSystems_;
};

} // namespace results
