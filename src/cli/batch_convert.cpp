#include "cli/batch_convert.h"
#include "cli/terminal_views.h"
#include "convert/conversion_run.h"
#include "convert/run_folder.h"
#include "platform/qt_system.h"
#include "results/converted_files.h"
#include "results/results_saver.h"
#include "shell/app_context.h"
#include "sources/folder_scan.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

namespace cli {

namespace {

// A terminal has no file dialogs and opens nothing; nothing here asks for either.
class NoDialogs : public platform::FileDialogs {
  public:
    QStringList openFiles(const QString&, const QString&, const QString&) override { return {}; }
    QString browseForFolder(const QString&, const QString&) override { return {}; }
};

class NoShell : public platform::Shell {
  public:
    bool openUrl(const QUrl&) override { return false; }
};

void print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

class BatchConversion {
  public:
    BatchConversion(const Options& options, QString appFolder)
        : options_(options), appFolder_(std::move(appFolder)), progress_(stream_, options.quiet) {}

    int run();

  private:
    QStringList gatherSources();
    void skip(const QString& path, const QString& reason);
    void converted(const convert::RunReport& report);
    int saveResults(const convert::RunReport& report);
    void end(int status);
    // 128 + the number of the termination signal that ended the run, as shells count.
    int ended() const {
        return lifetime_.endingSignal() ? 128 + lifetime_.endingSignal() : kSomeFailed;
    }

    const Options& options_;
    QString appFolder_;
    ErrorStream stream_ = ErrorStream::standardError();
    TerminalMessages messages_{stream_};
    TerminalProgress progress_;
    NoDialogs dialogs_;
    NoShell shell_;
    platform::QtSettingsBackend settings_;
    platform::StdRandomSource random_;
    platform::SystemClock clock_;
    platform::QtProcessStarter processes_;
    platform::Platform platform_{messages_, dialogs_, shell_,    settings_,
                                 random_,   clock_,   processes_};
    shell::Lifetime lifetime_;
    int skipped_ = 0;
    int status_ = kSomeFailed;
};

int BatchConversion::run() {
    const convert::RunFolderUpkeep runFolders(lifetime_);
    // Until the run starts there is nothing of ours to clean up: a termination signal
    // during the scan ends the program as it would any other.
    const QStringList sources = gatherSources();
    // From here on a termination signal ends the running tool and removes the run's
    // files, as it does for the program.
    lifetime_.endOnTerminationSignals();
    convert::ConversionRun conversion(platform_, lifetime_, appFolder_, progress_, progress_);
    conversion.setObserver(&progress_);
    conversion.setFinished([this](const convert::RunReport& report) { converted(report); });
    const QString bitrate = options_.bitrate;
    if (!conversion.start(sources, [bitrate] { return bitrate; }))
        return kSomeFailed; // nothing to convert; the run said so
    QCoreApplication::exec();
    return lifetime_.ending() ? ended() : status_;
}

QStringList BatchConversion::gatherSources() {
    QStringList sources;
    for (const QString& path : options_.paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            sources << info.absoluteFilePath();
        } else if (!options_.recurse) {
            skip(path, QStringLiteral("is a folder (use -r to convert the FLAC files in it); "
                                      "skipped"));
        } else {
            sources << sources::flacFilesInTree(
                info.absoluteFilePath(), [this](const QString& folder, const QString& reason) {
                    skip(folder, QStringLiteral("cannot be read (%1); skipped").arg(reason));
                });
        }
    }
    return sources;
}

void BatchConversion::skip(const QString& path, const QString& reason) {
    ++skipped_;
    stream_.printLine(kProgramName + QStringLiteral(": '") + path + QStringLiteral("' ") + reason);
}

void BatchConversion::converted(const convert::RunReport& report) {
    stream_.endProgress();
    if (report.cutShort)
        return; // the program is ending; its status comes from the signal
    if (report.batch.files.isEmpty()) {
        messages_.show(QStringLiteral("Failed to convert file(s)."), QStringLiteral("Ondavell"),
                       platform::MsgIcon::None, platform::MsgButtons::Ok);
        end(kSomeFailed);
        return;
    }
    end(saveResults(report));
}

int BatchConversion::saveResults(const convert::RunReport& report) {
    results::ConvertedFiles files(convert::removeRunFolder);
    files.take(report.batch);
    results::SaveReport saved;
    {
        const shell::ScopedCleanup discardOnEnd(lifetime_, [&files] { files.discard(); });
        saved = results::ResultsSaver(messages_).save(files, options_.outputFolder);
    }
    files.discard();
    if (saved.folderMissing)
        messages_.show(QStringLiteral("Output folder not exists."), QStringLiteral("Ondavell"),
                       platform::MsgIcon::Exclamation, platform::MsgButtons::Ok);
    const bool everyConverted =
        report.failures().isEmpty() && report.batch.files.size() == report.files.size();
    return saved.allSaved() && everyConverted && skipped_ == 0 ? kAllSaved : kSomeFailed;
}

void BatchConversion::end(int status) {
    status_ = status;
    // One more pass of the event loop first: a termination signal that came during the
    // save still counts.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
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
        print(stderr, kProgramName + QStringLiteral(": ") + line.error + QLatin1Char('\n') +
                          QStringLiteral("Try '") + kProgramName +
                          QStringLiteral(" --help' for more information.\n"));
        return kUsageError;
    case CommandLine::Action::Convert:
        break;
    }
    return BatchConversion(line.options, appFolder).run();
}

} // namespace cli
