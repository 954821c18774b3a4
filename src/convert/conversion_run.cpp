// "Start Converting": every listed FLAC file goes through ffmpeg into the temporary
// folder, is re-encoded at the chosen bit rate, and the files that hold audio are
// handed to the results window.
#include "convert/conversion_steps.h"
#include "convert/reencoding.h"
#include "convert/run_folder.h"
#include "convert/tool_runner.h"
#include "shell/error_report.h"
#include "shell/path_helpers.h"
#include "ui/main_window.h"
#include "ui/results_window.h"

#include <QCoreApplication>
#include <QPersistentModelIndex>
#include <QScopeGuard>
#include <algorithm>

namespace {

// The rows of the source list as the run found them. A row removed or cleared during
// the run becomes invalid and is passed over when its turn comes.
QList<QPersistentModelIndex> snapshotRows(const ui::ListView& list) {
    QList<QPersistentModelIndex> rows;
    const QAbstractItemModel* model = list.model();
    for (int row = 0; row < list.rowCount(); ++row)
        rows << QPersistentModelIndex(model->index(row, 0));
    return rows;
}

int progressValue(int position, int rowCount) {
    if (rowCount <= 0)
        return 100;
    return std::min(100, qRound(100.0 * position / rowCount));
}

} // namespace

void MainWindow::startConverting() {
    // A click while a run is going changes nothing.
    if (converting_)
        return;
    converting_ = true;
    const auto runOver = qScopeGuard([this] { converting_ = false; });

    platform::MessageBoxes& messages = context_.platform.messages;
    shell::Lifetime& lifetime = context_.lifetime;
    shell::Trap trap(messages, QStringLiteral("Form1.PushButton2_Click"));
    const auto message = [&](const QString& text) {
        messages.show(text, QStringLiteral("Ondavell"), platform::MsgIcon::None,
                      platform::MsgButtons::Ok);
    };

    QString appFolder;
    trap.at(100, [&] { appFolder = context_.appFolder; });
    if (trap.at(102, [&] { return sourceList->rowCount() == 0; })) {
        trap.at(168, [&] { message(QStringLiteral("No files added.")); });
        return;
    }
    ResultsWindow* results = nullptr;
    trap.at(104, [&] { results = &resultsWindow(); });
    if (!results)
        return;
    trap.at(106, [&] { results->resultsList->clearRows(); });

    // Without a safe temporary folder no file can convert: say so once, not per file.
    // Every file of the run lives in a folder of its own inside it.
    QString runFolder;
    trap.at(132, [&] {
        const QString temporaryFolder = shell::temporaryFolder();
        if (temporaryFolder.isEmpty())
            throw shell::Failure(QStringLiteral("Path not found"));
        runFolder = convert::makeRunFolder(temporaryFolder);
    });
    // Until the results window owns them, the run's files go with the program should
    // it end during the run.
    const auto discardRunFolder = [&runFolder] { convert::removeRunFolder(runFolder); };
    shell::ConvertedBatch batch{runFolder, {}};
    const shell::ScopedCleanup onProgramEnd(lifetime, discardRunFolder);

    const convert::ToolRunner runner{context_.platform.processes, progressBar, lifetime};
    const convert::Reencoding reencoding{runner, messages, appFolder,
                                         [this] { return bitrateBox->currentText(); }};

    QList<QPersistentModelIndex> rows;
    if (!runFolder.isEmpty())
        trap.at(108, [&] { rows = snapshotRows(*sourceList); });
    for (int i = 1; i <= rows.size() && !lifetime.ending(); ++i) {
        trap.at(110, [] { QCoreApplication::processEvents(); });
        const QPersistentModelIndex& row = rows.at(i - 1);
        if (lifetime.ending() || !row.isValid())
            continue;
        trap.at(112, [&] { pointer().set(pointer_value::kBusy); });
        trap.at(114, [&] { progressBar->setValue(progressValue(i, sourceList->rowCount())); });

        QString source, converted, commandLine;
        trap.at(116, [&] { source = row.data().toString(); });
        // A source that is not a regular file now (a FIFO, a device, a folder, gone)
        // would block ffmpeg or give nothing: no tool starts for it.
        if (!convert::isRegularSource(source))
            continue;
        trap.reach(118);
        trap.at(132, [&] {
            converted = convert::drawConvertedFilePath(context_.platform.random,
                                                       context_.platform.clock, runFolder);
        });
        trap.reach(136);
        if (converted.isEmpty())
            continue;

        trap.at(140,
                [&] { commandLine = convert::ffmpegCommandLine(appFolder, source, converted); });
        const int exitCode =
            trap.at(142, [&] { return convert::runAndWait(runner, commandLine, 0); });
        // What a failed ffmpeg leaves (an empty or tag-only file) is no result.
        if (exitCode != 0)
            shell::deleteFileQuietly(converted);
        if (lifetime.ending())
            break;
        trap.at(144, [&] { convert::reencode(converted, reencoding); });
        if (lifetime.ending())
            break;

        bool listed = false;
        if (trap.at(146, [&] { return convert::isConvertedFile(converted); })) {
            trap.at(148, [&] {
                // The row and its collection entry go in together or not at all.
                const QString name = convert::displayName(source);
                batch.files << shell::ConvertedFile{name, converted};
                listed = true;
            });
            trap.reach(150);
        }
        if (!listed)
            shell::deleteFileQuietly(converted);
        trap.reach(152);
    }
    if (lifetime.ending()) {
        discardRunFolder();
        return;
    }
    // The kept files, and their folder, belong to the results window from here on; a
    // run that kept nothing leaves nothing behind.
    if (batch.files.isEmpty())
        discardRunFolder();

    trap.at(154, [&] { pointer().set(pointer_value::kDefault); });
    trap.at(156, [&] { progressBar->setValue(0); });
    if (trap.at(158, [&] { return !batch.files.isEmpty(); })) {
        trap.at(160, [&] { results->showResults(batch); });
        trap.at(164, [&] { hide(); });
    } else {
        trap.at(166, [&] { message(QStringLiteral("Failed to convert file(s).")); });
    }
}
