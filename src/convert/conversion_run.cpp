#include "convert/conversion_run.h"
#include "convert/conversion_steps.h"
#include "convert/length_check.h"
#include "convert/reencoding.h"
#include "convert/run_folder.h"
#include "convert/source_file.h"
#include "convert/tool_runner.h"
#include "shell/error_report.h"
#include "shell/path_helpers.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPersistentModelIndex>
#include <QScopeGuard>
#include <algorithm>

namespace convert {

namespace {

const QString kLocation = QStringLiteral("Form1.PushButton2_Click");

// The steps of the run that can fail, by the line the error report names.
namespace step {
constexpr int kRunFolder = 132; // the run's own folder
constexpr int kDrawName = 132;  // a free name for the converted file
} // namespace step

// The rows of the sources as the run found them. A row removed or cleared during the
// run becomes invalid and is passed over when its turn comes.
QList<QPersistentModelIndex> snapshotRows(const QAbstractItemModel& sources) {
    QList<QPersistentModelIndex> rows;
    for (int row = 0; row < sources.rowCount(); ++row)
        rows << QPersistentModelIndex(sources.index(row, 0));
    return rows;
}

// The share of files begun, the current one included.
int progressValue(int position, int rowCount) {
    if (rowCount <= 0)
        return 100;
    return std::min(100, qRound(100.0 * position / rowCount));
}

// The sources as the rows give them when the run starts.
QStringList sourcePaths(const QAbstractItemModel& sources) {
    QStringList paths;
    for (int row = 0; row < sources.rowCount(); ++row)
        paths << sources.index(row, 0).data().toString();
    return paths;
}

} // namespace

ConversionRun::ConversionRun(const platform::Platform& platform, shell::Lifetime& lifetime,
                             QString appFolder, shell::ProgressView& progress,
                             shell::BusyPointer& pointer)
    : platform_(platform), lifetime_(lifetime), appFolder_(std::move(appFolder)),
      progress_(progress), pointer_(pointer) {}

std::optional<shell::ConvertedBatch> ConversionRun::run(const QAbstractItemModel& sources,
                                                        std::function<QString()> bitrateText) {
    if (running_)
        return std::nullopt;
    if (sources.rowCount() == 0) {
        say(QStringLiteral("No files added."));
        return std::nullopt;
    }
    running_ = true;
    const auto runOver = qScopeGuard([this] { running_ = false; });
    if (observer_)
        observer_->runStarted(sourcePaths(sources));

    shell::ConvertedBatch batch;
    batch.runFolder = prepareRunFolder();
    // Until they are handed over, the run's files go with the program should it end
    // during the run.
    const shell::ScopedCleanup onProgramEnd(lifetime_,
                                            [&batch] { removeRunFolder(batch.runFolder); });
    const ToolRunner runner(platform_.processes, lifetime_, &progress_,
                            [this](const ToolOutcome& outcome) {
                                lastTool_ = outcome;
                                if (observer_)
                                    observer_->toolEnded(outcome);
                            });
    const Reencoding reencoding{runner, platform_.messages, appFolder_, std::move(bitrateText)};
    if (!batch.runFolder.isEmpty())
        convertAll(sources, reencoding, batch);
    if (lifetime_.ending()) {
        removeRunFolder(batch.runFolder);
        return std::nullopt;
    }
    if (observer_)
        observer_->runEnded(int(batch.files.size()));
    return handOver(batch);
}

QString ConversionRun::prepareRunFolder() const {
    // Without a safe temporary folder no file can convert: that is said once, not per
    // file. Every file of the run lives in a folder of its own inside it.
    QString problem;
    const QString temporaryFolder = shell::temporaryFolder(&problem);
    if (temporaryFolder.isEmpty()) {
        shell::reportError(platform_.messages, kLocation, step::kRunFolder,
                           QStringLiteral("Path not found"), problem);
        return {};
    }
    shell::Trap trap(platform_.messages, kLocation);
    return trap.at(step::kRunFolder, QStringLiteral("Temporary folder: ") + temporaryFolder,
                   [&] { return makeRunFolder(temporaryFolder); });
}

void ConversionRun::convertAll(const QAbstractItemModel& sources, const Reencoding& reencoding,
                               shell::ConvertedBatch& batch) {
    const QList<QPersistentModelIndex> rows = snapshotRows(sources);
    for (int position = 1; position <= rows.size() && !lifetime_.ending(); ++position) {
        QCoreApplication::processEvents();
        const QPersistentModelIndex& row = rows.at(position - 1);
        if (lifetime_.ending() || !row.isValid())
            continue;
        pointer_.setBusy(true);
        progress_.setValue(progressValue(position, sources.rowCount()));
        const QString source = row.data().toString();
        lastTool_.reset();
        if (observer_)
            observer_->fileStarted(position, int(rows.size()), source);
        if (fileStarted_)
            fileStarted_(row.row() + 1);
        if (auto converted = convertOne(source, batch.runFolder, reencoding))
            batch.files << *converted;
        else if (observer_ && !lifetime_.ending())
            observer_->fileFailed(source, failureReason(source));
    }
}

std::optional<shell::ConvertedFile> ConversionRun::convertOne(const QString& source,
                                                              const QString& runFolder,
                                                              const Reencoding& reencoding) {
    // A source that is not a regular file now (a FIFO, a device, a folder, gone) would
    // block ffmpeg or give nothing: no tool starts for it. The run opens it itself and
    // ffmpeg reads that open file, so a name swapped after the check changes nothing.
    std::optional<OpenedSource> opened = OpenedSource::open(source);
    if (!opened)
        return std::nullopt;
    const std::optional<double> declaredSeconds = opened->declaredSeconds();
    shell::Trap trap(platform_.messages, kLocation);
    const QString converted = trap.at(step::kDrawName, [&] {
        return drawConvertedFilePath(platform_.random, platform_.clock, runFolder);
    });
    if (converted.isEmpty())
        return std::nullopt;

    const int exitCode = reencoding.runner.runAndWait(
        appFolder_ + QStringLiteral("/ffmpeg"), ffmpegArguments(opened->pathForTool(), converted));
    opened.reset(); // lame has no need of it
    // What a failed ffmpeg leaves (an empty or tag-only file) is no result.
    if (exitCode != 0)
        shell::deleteFileQuietly(converted);
    if (lifetime_.ending())
        return std::nullopt;
    reencode(converted, reencoding);
    if (lifetime_.ending())
        return std::nullopt;
    if (!isConvertedFile(converted)) {
        shell::deleteFileQuietly(converted);
        return std::nullopt;
    }
    if (observer_)
        if (const std::optional<QString> note = shortResultNote(declaredSeconds, converted))
            observer_->fileNoted(source, *note);
    return shell::ConvertedFile{displayName(source), converted, source};
}

shell::ConvertedBatch ConversionRun::handOver(shell::ConvertedBatch& batch) {
    // The kept files, and their folder, belong to the results from here on; a run that
    // kept nothing leaves nothing behind.
    if (batch.files.isEmpty()) {
        removeRunFolder(batch.runFolder);
        batch.runFolder.clear();
    }
    pointer_.setBusy(false);
    progress_.setValue(0);
    return std::move(batch);
}

QString ConversionRun::failureReason(const QString& source) const {
    if (!lastTool_) {
        if (!QFileInfo::exists(source))
            return QStringLiteral("no such file");
        return isRegularSource(source) ? QStringLiteral("no tool was started")
                                       : QStringLiteral("not a regular file");
    }
    const QString tool = QFileInfo(lastTool_->program).fileName();
    if (!lastTool_->started)
        return tool + QStringLiteral(" could not be started");
    if (lastTool_->exitCode == 0)
        return QStringLiteral("no MP3 audio in the result");
    QString reason =
        tool + QStringLiteral(" exited with code ") + QString::number(lastTool_->exitCode);
    const QString lastLine = lastTool_->lastErrorLines(1).value(0);
    return lastLine.isEmpty() ? reason : reason + QStringLiteral(": ") + lastLine;
}

void ConversionRun::say(const QString& text) const {
    platform_.messages.show(text, QStringLiteral("Ondavell"), platform::MsgIcon::None,
                            platform::MsgButtons::Ok);
}

} // namespace convert
