#include "cli/batch_convert.h"
#include "cli/terminal_views.h"
#include "convert/bitrate_choice.h"
#include "convert/conversion_run.h"
#include "convert/run_folder.h"
#include "platform/qt_system.h"
#include "results/converted_files.h"
#include "results/results_saver.h"
#include "shell/app_context.h"
#include "shell/named_paths.h"
#include "shell/visible_text.h"
#include "sources/folder_scan.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardItemModel>
#include <cstdio>

namespace cli {

namespace {

// A terminal has no file dialogs; nothing here asks for one.
class NoDialogs : public platform::FileDialogs {
  public:
    QStringList openFiles(const QString&, const QString&, const QString&) override { return {}; }
    QString browseForFolder(const QString&, const QString&) override { return {}; }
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
    void gatherSources(QStandardItemModel& sources);
    void skip(const QString& path, const QString& reason);
    int saveResults(const shell::ConvertedBatch& batch, int sourceCount);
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
    platform::QtShell shell_;
    platform::QtSettingsBackend settings_;
    platform::StdRandomSource random_;
    platform::SystemClock clock_;
    platform::QtProcessStarter processes_;
    platform::Platform platform_{messages_, dialogs_, shell_,    settings_,
                                 random_,   clock_,   processes_};
    shell::Lifetime lifetime_;
    int skipped_ = 0;
};

int BatchConversion::run() {
    // A termination signal ends the running tool and removes the run's files, as it
    // does for the program.
    lifetime_.endOnTerminationSignals();
    const convert::RunFolderUpkeep runFolders(lifetime_);

    QStandardItemModel sources;
    gatherSources(sources);
    if (lifetime_.ending())
        return ended();
    convert::ConversionRun conversion(platform_, lifetime_, appFolder_, progress_, progress_);
    conversion.setObserver(&progress_);
    const QString bitrate = options_.bitrate;
    const std::optional<shell::ConvertedBatch> batch =
        conversion.run(sources, [&bitrate] { return bitrate; });
    stream_.endProgress();
    if (lifetime_.ending())
        return ended();
    if (!batch) // nothing to convert; the run said so
        return kSomeFailed;
    if (batch->files.isEmpty()) {
        messages_.show(QStringLiteral("Failed to convert file(s)."), QStringLiteral("Ondavell"),
                       platform::MsgIcon::None, platform::MsgButtons::Ok);
        return kSomeFailed;
    }
    return saveResults(*batch, sources.rowCount());
}

void BatchConversion::gatherSources(QStandardItemModel& sources) {
    const auto add = [&sources](const QString& path) {
        sources.appendRow(new QStandardItem(path));
    };
    for (const QString& path : options_.paths) {
        if (shell::isRefusedName(path)) {
            skip(shell::refusedNameShown(path),
                 QStringLiteral("is not a valid UTF-8 name; skipped"));
            continue;
        }
        const QFileInfo info(path);
        if (!info.isDir()) {
            add(info.absoluteFilePath());
        } else if (!options_.recurse) {
            skip(path, QStringLiteral("is a folder (use -r to convert the FLAC files in it); "
                                      "skipped"));
        } else {
            const QStringList files = sources::flacFilesInTree(
                info.absoluteFilePath(),
                [this](const QString& folder, const QString& reason) {
                    skip(folder, QStringLiteral("cannot be read (%1); skipped").arg(reason));
                },
                [this] { return lifetime_.ending(); });
            for (const QString& file : files)
                add(file);
        }
    }
}

void BatchConversion::skip(const QString& path, const QString& reason) {
    ++skipped_;
    stream_.printLine(kProgramName + QStringLiteral(": '") + path + QStringLiteral("' ") + reason);
}

int BatchConversion::saveResults(const shell::ConvertedBatch& batch, int sourceCount) {
    results::ConvertedFiles files(convert::removeRunFolder);
    files.take(batch);
    const int problemsBefore = messages_.problems();
    int notSaved = 0;
    {
        const shell::ScopedCleanup discardOnEnd(lifetime_, [&files] { files.discard(); });
        results::ResultsSaver saver(messages_);
        // A file that cannot be saved is one plain line, as a file that gave no result.
        saver.setCopyFailed([this, &notSaved](const QString& target, const QString& reason) {
            ++notSaved;
            stream_.printLine(kProgramName + QStringLiteral(": ") + target + QStringLiteral(": ") +
                              reason + QStringLiteral("; not saved"));
        });
        saver.saveAll(files, options_.outputFolder);
    }
    files.discard();
    // A signal that came during the save still counts.
    QCoreApplication::processEvents();
    if (lifetime_.ending())
        return ended();
    const bool everySaved = messages_.problems() == problemsBefore && notSaved == 0;
    const bool everyConverted = files.count() == sourceCount && progress_.failures() == 0;
    return everySaved && everyConverted && skipped_ == 0 ? kAllSaved : kSomeFailed;
}

} // namespace

int runProgram(const QStringList& arguments, const QString& appFolder) {
    platform::QtSettingsBackend settings;
    ErrorStream stream = ErrorStream::standardError();
    TerminalMessages messages(stream);
    const CommandLine line =
        parseCommandLine(arguments, convert::BitrateChoice(settings, messages).stored());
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
