#pragma once
// "Save Results": copies every converted file into the output folder under its display
// name and says "Done." at the end.

#include "platform/platform.h"
#include "results/converted_files.h"

#include <QString>
#include <functional>

namespace results {

class ResultsSaver {
  public:
    explicit ResultsSaver(platform::MessageBoxes& messages);

    // Without an existing folder (an empty text and a file's path count as missing) it
    // says "Output folder not exists." and copies nothing. Otherwise each file is copied
    // in row order, replacing a file that was there before but never one this save
    // wrote: a later result of the same name gets "name (2).mp3". A copy that fails is
    // reported under the "Save Results" location and the next file follows; "Done."
    // comes after the last one either way. The converted files stay as they are.
    // A file that is one of the run's sources (the same device and inode) is never
    // written over: that copy fails with "Is the source file".
    void saveAll(const ConvertedFiles& files, const QString& folder);

    // Where a copy that fails goes instead of the error report, such as a terminal's
    // line: the path it was meant for and the reason.
    using CopyFailed = std::function<void(const QString& target, const QString& reason)>;
    void setCopyFailed(CopyFailed copyFailed) { copyFailed_ = std::move(copyFailed); }

  private:
    void say(const QString& text, platform::MsgIcon icon);

    platform::MessageBoxes& messages_;
    CopyFailed copyFailed_;
};

} // namespace results
