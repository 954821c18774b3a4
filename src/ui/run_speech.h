#pragma once
// What a run tells beyond the progress bar: a screen reader hears which file of how many
// is converting, and when the run ends while none of the program's windows is in front,
// the desktop says how many files converted.

#include "convert/conversion_run.h"
#include "platform/platform.h"

#include <functional>

namespace ui {

class Announcer;

// "Converted 4 of 5 files", with ", 1 failed" when some gave no result. Rows removed
// during the run are not counted.
QString convertedSummary(const convert::RunReport& report);

// Speaks "Converting file 2 of 5: Name.flac" as each file's turn comes (paced by the
// announcer) and tells the same as the progress bar's description.
class RunSpeech : public convert::RunObserver {
  public:
    RunSpeech(Announcer& announcer, QWidget& progressBar)
        : announcer_(announcer), progressBar_(progressBar) {}
    void fileStarted(int position, int count, const QString& source) override;
    void runFinished(const convert::RunReport& report) override;

  private:
    Announcer& announcer_;
    QWidget& progressBar_;
};

// A desktop notification with the run's summary, when `programInFront` says no window of
// the program is active as the run ends.
class RunEndNotice : public convert::RunObserver {
  public:
    RunEndNotice(platform::DesktopNotifications& notifications,
                 std::function<bool()> programInFront)
        : notifications_(notifications), programInFront_(std::move(programInFront)) {}
    void runFinished(const convert::RunReport& report) override;

  private:
    platform::DesktopNotifications& notifications_;
    std::function<bool()> programInFront_;
};

} // namespace ui
