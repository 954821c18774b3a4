#include "ui/run_report_boxes.h"
#include "shell/error_report.h"

namespace ui {

namespace {
void show(platform::MessageBoxes& messages, const convert::StepFailure& failure) {
    shell::reportError(messages, failure.location, failure.line, failure.description,
                       failure.details);
}
} // namespace

void RunReportBoxes::runFolderFailed(const convert::StepFailure& failure) {
    show(messages_, failure);
}

void RunReportBoxes::fileReported(int, int, const convert::FileReport& report) {
    if (report.failedStep)
        show(messages_, *report.failedStep);
}

} // namespace ui
