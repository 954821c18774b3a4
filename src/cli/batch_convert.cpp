#include "cli/batch_convert.h"
#include "cli/manifest.h"
#include "cli/mirror.h"
#include "cli/source_gathering.h"
#include "cli/target_plan.h"
#include "cli/terminal_views.h"
#include "convert/conversion_run.h"
#include "convert/run_folder.h"
#include "platform/qt_system.h"
#include "results/file_copy.h"
#include "shell/app_context.h"
#include "shell/path_helpers.h"
#include "shell/visible_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace cli {

namespace {

void print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Converts the sources and saves each result as soon as it is handed over, so that the
// run folder holds only the files in flight and an interrupted run keeps what it saved.
class BatchConversion : public convert::RunObserver {
  public:
    BatchConversion(const Options& options, QString appFolder)
        : options_(options), appFolder_(std::move(appFolder)), progress_(stream_, options.quiet) {}

    int run();

    void runFolderFailed(const convert::StepFailure& failure) override;
    void fileStarted(int position, int count, const QString& source) override;
    void fileReported(int position, int count, const convert::FileReport& report) override;
    void runFinished(const convert::RunReport& report) override;

  private:
    bool makeOutputFolder();
    QList<Target> plan(const QList<Source>& sources);
    int list(const QList<Target>& targets);
    void passOver(const QString& shown, const QString& reason);
    void save(const Target& target, const QString& convertedPath);
    void complain(const QString& path, const QString& reason);
    int finish();
    // 128 + the number of the termination signal that ended the run, as shells count.
    int endedBySignal() const { return 128 + lifetime_.endingSignal(); }

    const Options& options_;
    QString appFolder_;
    ErrorStream stream_ = ErrorStream::standardError();
    TerminalProgress progress_;
    platform::StdRandomSource random_;
    platform::SystemClock clock_;
    platform::QtProcessStarter processes_;
    shell::Lifetime lifetime_;
    QElapsedTimer clockedRun_;
    std::optional<Mirror> mirror_; // made once the output folder is there
    QList<Target> toConvert_; // by the run's positions, from 1
    // Every source of the run, which no save may write over; known once they are planned.
    std::optional<results::SourceFiles> sources_;
    int converted_ = 0;
    int upToDate_ = 0;
    int passedOver_ = 0;
    int failed_ = 0;
    int removed_ = 0;
};

int BatchConversion::run() {
    clockedRun_.start();
    const convert::RunFolderUpkeep runFolders(lifetime_);
    // Until the run starts there is nothing of ours to clean up: a termination signal
    // during the scan ends the program as it would any other.
    if (!options_.list && !makeOutputFolder())
        return kUsageError;
    const QList<Source> sources = gatherSources(
        options_, [this](const QString& shown, const QString& reason) { passOver(shown, reason); });
    if (options_.list)
        return list(plan(sources));
    QStringList sourcePaths;
    for (const Target& target : plan(sources)) {
        sourcePaths << target.source;
        if (target.upToDate)
            ++upToDate_;
        else
            toConvert_ << target;
    }
    sources_.emplace(sourcePaths);
    if (toConvert_.isEmpty()) {
        if (sources.isEmpty())
            stream_.printLine(kProgramName + QStringLiteral(": no FLAC files to convert"));
        return finish();
    }

    // From here on a termination signal ends the running tools and removes the files in
    // flight, as it does for the program; what was saved stays.
    lifetime_.endOnTerminationSignals();
    convert::ConversionRun conversion({processes_, random_, clock_}, lifetime_, appFolder_,
                                      progress_, progress_);
    conversion.addObserver(this);
    conversion.setFilesInFlight(options_.jobs);
    // Each file is saved as it is told: the report need not list them all.
    conversion.setKeepsFiles(false);
    QStringList paths;
    for (const Target& target : toConvert_)
        paths << target.source;
    const QString bitrate = options_.bitrate;
    conversion.start(paths, [bitrate] { return bitrate; });
    QCoreApplication::exec();
    return lifetime_.ending() ? endedBySignal() : finish();
}

bool BatchConversion::makeOutputFolder() {
    const QString& folder = options_.outputFolder;
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            stream_.printLine(kProgramName +
                              QStringLiteral(": cannot make the output folder '%1'").arg(folder));
            return false;
        }
        if (!options_.quiet)
            stream_.printLine(kProgramName +
                              QStringLiteral(": made the output folder '%1'").arg(folder));
    }
    mirror_.emplace(options_);
    return true;
}

QList<Target> BatchConversion::plan(const QList<Source>& sources) {
    if (!mirror_)
        mirror_.emplace(options_);
    return planTargets(sources, options_.outputFolder, [this](const Target& target) {
        mirror_->planned(target);
        return options_.update && mirror_->upToDate(target);
    });
}

// What would be converted and where, one record a source: the source as this folder
// reaches it, a tab, the target below the output folder; each escaped (manifest.h).
int BatchConversion::list(const QList<Target>& targets) {
    const QDir here = QDir::current();
    const char end = options_.nulSeparated ? '\0' : '\n';
    QByteArray records;
    for (const Target& target : targets) {
        if (target.upToDate)
            continue;
        const QString relative = here.relativeFilePath(target.source);
        const QString source = relative.startsWith(QStringLiteral("../")) ? target.source : relative;
        records += escapedField(source).toUtf8() + '\t' +
                   escapedField(target.relativePath()).toUtf8() + end;
        if (records.size() >= 64 * 1024) {
            std::fwrite(records.constData(), 1, size_t(records.size()), stdout);
            records.clear();
        }
    }
    std::fwrite(records.constData(), 1, size_t(records.size()), stdout);
    std::fflush(stdout);
    return passedOver_ == 0 ? kAllSaved : kSomeFailed;
}

void BatchConversion::passOver(const QString& shown, const QString& reason) {
    ++passedOver_;
    stream_.printLine(kProgramName + QStringLiteral(": ") + shown + QStringLiteral(": ") + reason);
}

void BatchConversion::runFolderFailed(const convert::StepFailure& failure) {
    const QString where = failure.details.isEmpty()
                              ? QString()
                              : QStringLiteral(" (") + failure.details + QLatin1Char(')');
    stream_.printLine(kProgramName + QStringLiteral(": no usable temporary folder: ") +
                      failure.description + where);
}

void BatchConversion::fileStarted(int position, int count, const QString& source) {
    // Below a folder tree the path says which album a file comes from.
    const QString& below = toConvert_.at(position - 1).below;
    const QString shown = below.isEmpty() ? shell::fileNamePart(source)
                                          : below + QLatin1Char('/') + shell::fileNamePart(source);
    progress_.showFile(position, count, shown);
}

void BatchConversion::fileReported(int position, int, const convert::FileReport& report) {
    progress_.fileFinished();
    if (report.gaveNoResult()) {
        complain(report.source, report.reason());
        return;
    }
    if (!report.note.isEmpty())
        progress_.fileNoted(report.source, report.note);
    if (report.converted)
        save(toConvert_.at(position - 1), report.converted->path);
}

void BatchConversion::save(const Target& target, const QString& convertedPath) {
    try {
        if (!QDir().mkpath(target.folder))
            throw shell::Failure(QStringLiteral("cannot make the folder"));
        // A source saved into its own folder under its own name (a "song.mp3") stays.
        if (sources_->includes(target.path()))
            throw results::TargetKeptBack(QStringLiteral("Is the source file"));
        results::copyFileReplacing(convertedPath, target.path());
        ++converted_;
    } catch (...) {
        complain(target.path(), shell::describeCurrentException() + QStringLiteral("; not saved"));
        shell::deleteFileQuietly(convertedPath);
        return;
    }
    try {
        mirror_->saved(target);
    } catch (...) {
        complain(target.path(), QStringLiteral("saved, but not recorded: ") +
                                    shell::describeCurrentException());
    }
    // Saved or not, the file has left the run: the run folder holds only what is in flight.
    shell::deleteFileQuietly(convertedPath);
}

void BatchConversion::complain(const QString& path, const QString& reason) {
    ++failed_;
    progress_.fileFailed(path, reason);
}

void BatchConversion::runFinished(const convert::RunReport&) {
    // One more pass of the event loop first: a termination signal that came during the
    // last save still counts.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
}

int BatchConversion::finish() {
    stream_.endProgress();
    if (options_.deleteGone && passedOver_ > 0) {
        // A folder that could not be read this time must not lose its targets.
        stream_.printLine(kProgramName +
                          QStringLiteral(": nothing deleted, since some sources were skipped"));
    } else if (options_.deleteGone) {
        removed_ = mirror_->removeGone([this](const QString& target) {
            if (!options_.quiet)
                stream_.printLine(kProgramName + QStringLiteral(": removed ") + target +
                                  QStringLiteral(" (its source is gone)"));
        });
    }
    try {
        mirror_->finish();
    } catch (...) {
        complain(options_.outputFolder + QLatin1Char('/') + kManifestName,
                 shell::describeCurrentException());
    }
    if (!options_.quiet) {
        QString where = options_.outputFolder;
        if (!where.endsWith(QLatin1Char('/')))
            where += QLatin1Char('/');
        const QString removed =
            options_.deleteGone ? QStringLiteral(", %1 removed").arg(removed_) : QString();
        stream_.printLine(QStringLiteral("%1 converted, %2 skipped, %3 failed%4 into %5 in %6 s")
                              .arg(converted_)
                              .arg(upToDate_ + passedOver_)
                              .arg(failed_)
                              .arg(removed)
                              .arg(shell::visibleText(where))
                              .arg(double(clockedRun_.elapsed()) / 1000.0, 0, 'f', 1));
    }
    const bool nothingAtAll = converted_ + upToDate_ + failed_ == 0;
    return failed_ == 0 && passedOver_ == 0 && !nothingAtAll ? kAllSaved : kSomeFailed;
}

} // namespace

int runProgram(const QStringList& arguments, const QString& appFolder) {
    const CommandLine line = parseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::Help:
        print(stdout, helpText());
        return kAllSaved;
    case CommandLine::Action::Version:
        print(stdout, versionText());
        return kAllSaved;
    case CommandLine::Action::UsageError:
        print(stderr, kProgramName + QStringLiteral(": ") + shell::visibleText(line.error) +
                          QLatin1Char('\n') + QStringLiteral("Try '") + kProgramName +
                          QStringLiteral(" --help' for more information.\n"));
        return kUsageError;
    case CommandLine::Action::Convert:
        break;
    }
    return BatchConversion(line.options, appFolder).run();
}

} // namespace cli
