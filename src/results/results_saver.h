#pragma once
// "Save Results": copies every converted file into the output folder under its display
// name and says "Done." at the end.

#include "platform/platform.h"
#include "results/converted_files.h"

#include <QString>

namespace results {

// `name` with " (n)" before its extension: "01 Intro.mp3" gives "01 Intro (2).mp3".
// Where the number would make the name too long, the part before it is shortened.
QString numberedName(const QString& name, int number);

class ResultsSaver {
  public:
    explicit ResultsSaver(platform::MessageBoxes& messages);

    // Without an existing folder (an empty text and a file's path count as missing) it
    // says "Output folder not exists." and copies nothing. Otherwise each file is copied
    // in row order, replacing a file that was there before but never one this save
    // wrote: a later result of the same name gets "name (2).mp3". A copy that fails is
    // reported under the "Save Results" location and the next file follows; "Done."
    // comes after the last one either way. The converted files stay as they are.
    void saveAll(const ConvertedFiles& files, const QString& folder);

  private:
    void say(const QString& text, platform::MsgIcon icon);

    platform::MessageBoxes& messages_;
};

} // namespace results
