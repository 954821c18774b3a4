#pragma once
// The window's side of a run's reports: a step that failed is shown as the
// designed error report, at once, while the run waits for the box to close.

#include "convert/conversion_run.h"
#include "platform/platform.h"

namespace ui {

class RunReportBoxes : public convert::RunObserver {
  public:
    explicit RunReportBoxes(platform::MessageBoxes& messages) : messages_(messages) {}
    void runFolderFailed(const convert::StepFailure& failure) override;
    void fileReported(int position, int count, const convert::FileReport& report) override;

  private:
    platform::MessageBoxes& messages_;
};

} // namespace ui
