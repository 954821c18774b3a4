// The results window's load, preview, "< Back" and closing: everything but saving.
#include "convert/run_folder.h"
#include "ui/media_player.h"
#include "shell/error_report.h"
#include "shell/path_helpers.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "ui/results_window.h"
#include "ui/window_setup.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace {

// The discard steps shared by "< Back" and closing; `step(line, action)` runs each
// numbered step, under the trap for "< Back" and plainly for closing. A converted file
// that is already gone is passed over without a word.
template <class Step>
void discardSteps(ui::MediaPlayer& player, const QStringList& convertedFiles, Step&& step) {
    step(100, [&] { player.setSource(QString()); });
    step(102, [&] { player.stop(); });
    step(104, [] {});
    for (const QString& file : convertedFiles) {
        if (step(106, [&] { return shell::fileExists(file); }))
            step(108, [&] { shell::deleteFileQuietly(file); });
        step(110, [] {});
    }
    // The folder the run kept its files in goes with them.
    for (const QString& file : convertedFiles)
        convert::removeRunFolder(convert::runFolderHolding(file));
}

} // namespace

void ResultsWindow::load() {
    if (loaded_)
        return;
    loaded_ = true;
    shell::runGuarded(context_.platform.messages, [this] {
        shell::paintButtonFace(*this);
        ui::setUpWorkingWindow(*this, pointer_, context_.appFolder);
        // An empty text box takes a non-empty value as a change, which stores it.
        outputFolderEdit->setText(shell::readSetting(
            context_.platform.settings, shell::kKeyOutputFolder, shell::desktopFolder()));
        resultsList->addColumn(QStringLiteral("Preview"));
        resultsList->setColumnWidthTwips(0, 500);
    });
}

void ResultsWindow::playRow(int position) {
    if (resultsList->rowCount() == 0)
        return;
    pointer_.set(pointer_value::kBusy);
    const int row = position >= 1 ? position : resultsList->selectedRow();
    if (row >= 1 && row <= convertedFiles.size())
        player->setSource(convertedFiles.at(row - 1));
    pointer_.set(pointer_value::kDefault);
}

void ResultsWindow::goBack() {
    shell::Trap trap(context_.platform.messages, QStringLiteral("Form2.PushButton8_Click"));
    discardSteps(*player, convertedFiles,
                 [&trap](int line, auto&& action) { return trap.at(line, action); });
    trap.at(112, [this] { mainWindow_.show(); });
    trap.at(114, [this] { hide(); });
}

void ResultsWindow::discardConvertedFiles() {
    discardSteps(*player, convertedFiles, [](int, auto&& action) { return action(); });
}

void ResultsWindow::closeEvent(QCloseEvent* event) {
    // Closing ends the whole program at once; the hidden main window goes with it
    // without running its own closing steps.
    discardConvertedFiles();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    event->accept();
    context_.lifetime.endProgram();
}
