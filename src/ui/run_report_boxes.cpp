/*
 * Turns a run's failed steps into error reports. Both a run-folder failure and a file report
 * carrying a failed step go through one lookup, which finds the step's handler name and line in a
 * fixed table and passes them, with the failure's description and details, to the shared error
 * report.
 */
#include "ui/run_report_boxes.h"
#include "shell/error_report.h"

namespace ui {

namespace {

// Where the designed error report places each step: the handler it names and the line.
struct DesignedPlace {
    convert::Step step;
    const char* handler;
    int line;
};
constexpr DesignedPlace kDesignedPlaces[] = {
    {convert::Step::MakeRunFolder, "Form1.PushButton2_Click", 132},
    {convert::Step::DrawName, "Form1.PushButton2_Click", 132},
    {convert::Step::ReadBitrate, "Bit.changeKBPS", 118},
    {convert::Step::ReserveLameOutput, "Bit.changeKBPS", 120},
    {convert::Step::ReplaceConverted, "Bit.changeKBPS", 128},
};

void show(platform::MessageBoxes& messages, const convert::StepFailure& failure) {
    // A step missing from the table shows no box at all; only the first matching entry is used.
    for (const DesignedPlace& place : kDesignedPlaces)
        if (place.step == failure.step) {
            shell::reportError(messages, QString::fromLatin1(place.handler), place.line,
                               failure.description, failure.details);
            return;
        }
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
