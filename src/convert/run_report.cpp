/*
 * Turns a run's report values into plain words. stepDoing names each failing step, and
 * FileReport::reason picks a reason by result: a step's phrase with its description for
 * StepFailed, or the last tool's outcome for ToolFailed. RunReport::failures gathers those reasons
 * for the files that gave no result, and failureDetails joins them into lines, followed by the log
 * path.
 */
#include "convert/run_report.h"
#include "shell/handed_files.h"
#include "shell/visible_text.h"

namespace convert {

QString stepDoing(Step step) {
    switch (step) {
    case Step::MakeRunFolder:
        return QStringLiteral("making the run's folder");
    case Step::DrawName:
        return QStringLiteral("naming the converted file");
    case Step::ReadBitrate:
        return QStringLiteral("reading the bitrate");
    case Step::ReserveLameOutput:
        return QStringLiteral("taking lame's output name");
    case Step::ReplaceConverted:
        return QStringLiteral("replacing the converted file");
    }
    // Reached only by a value outside the named steps, which then gives "".
    return {};
}

QString FileReport::reason() const {
    switch (result) {
    case Result::Converted:
    case Result::Removed:
        return {};
    case Result::NoSuchFile:
        return QStringLiteral("no such file");
    case Result::NotRegularFile:
        return QStringLiteral("not a regular file");
    case Result::OthersLink:
        return shell::kOthersLink;
    case Result::NoRunFolder:
        return QStringLiteral("no usable temporary folder");
    case Result::StepFailed:
        // For example, ReadBitrate with "Overflow" gives "reading the bitrate: Overflow"; without
        // a recorded step the reason is "".
        return failedStep ? failedStep->doing() + QStringLiteral(": ") + failedStep->description
                          : QString();
    case Result::NotFlac:
        return QStringLiteral("not a FLAC file");
    case Result::NoAudio:
        return QStringLiteral("no MP3 audio in the result");
    case Result::ToolFailed:
        break;
    }
    // Only ToolFailed, or a value outside the named results, reaches here; the last tool run is
    // taken as the one that ended the file.
    if (tools.isEmpty())
        return QStringLiteral("no tool was started");
    const ToolOutcome& last = tools.last();
    // A tool that never started has no error output, so its failure text stands alone.
    const QString lastLine = last.started ? last.lastErrorLines(1).value(0) : QString();
    return lastLine.isEmpty() ? last.failure() : last.failure() + QStringLiteral(": ") + lastLine;
}

QList<FileFailure> RunReport::failures() const {
    QList<FileFailure> failed;
    for (const FileReport& file : files)
        if (file.gaveNoResult())
            failed << FileFailure{file.source, file.reason()};
    return failed;
}

QString failureDetails(const QList<FileFailure>& failures, const QString& logPath) {
    QStringList lines;
    for (const FileFailure& failure : failures)
        lines << shell::visibleText(failure.source + QStringLiteral(": ") + failure.reason);
    // The blank line and log path follow only when there is at least one failure, so an empty list
    // gives "".
    if (!lines.isEmpty() && !logPath.isEmpty())
        lines << QString() << QStringLiteral("Run log: ") + logPath;
    return lines.join(QLatin1Char('\n'));
}

} // namespace convert
