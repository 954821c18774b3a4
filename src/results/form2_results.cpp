// The results window's load, preview, "< Back" and closing: everything but saving.
#include "convert/run_folder.h"
#include "results/media_player.h"
#include "shell/error_report.h"
#include "shell/path_helpers.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "ui/form2.h"
#include "ui/window_setup.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace {

// The discard steps shared by "< Back" and closing; `step(line, action)` runs each
// numbered step, under the trap for "< Back" and plainly for closing. A converted file
// that is already gone is passed over without a word.
template <class Step>
void discardSteps(results::MediaPlayer& player, const QStringList& convertedFiles, Step&& step) {
    step(100, [&] { player.setURL(QString()); });
    step(102, [&] { player.stop(); });
    step(104, [] {});
    for (const QString& file : convertedFiles) {
        if (step(106, [&] { return shell::FileExists(file); }))
            step(108, [&] { shell::DeleteFileQuietly(file); });
        step(110, [] {});
    }
    // The folder the run kept its files in goes with them.
    for (const QString& file : convertedFiles)
        convert::removeRunFolder(convert::runFolderHolding(file));
}

} // namespace

void Form2::Form_Load() {
    if (loaded_)
        return;
    loaded_ = true;
    shell::runGuarded(context_.platform.messages, this, [this] {
        shell::paintButtonFace(*this);
        ui::setUpWorkingWindow(*this, pointer_, context_.appFolder);
        // An empty text box takes a non-empty value as a change, which stores it.
        Text1->setText(shell::GetSetting(context_.platform.settings, shell::kKeyOutputFolder,
                                         shell::DesktopFolder()));
        ListView1->addColumn(QStringLiteral("Preview"));
        ListView1->setColumnWidthTwips(0, 500);
    });
}

void Form2::ListView1_ItemClick(int position) {
    if (ListView1->rowCount() == 0)
        return;
    pointer_.set(pointer_value::kBusy);
    const int row = position >= 1 ? position : ListView1->selectedRow();
    if (row >= 1 && row <= mColMP4Files.size())
        WindowsMediaPlayer1->setURL(mColMP4Files.at(row - 1));
    pointer_.set(pointer_value::kDefault);
}

void Form2::PushButton8_Click() {
    shell::Trap trap(context_.platform.messages, this, QStringLiteral("Form2.PushButton8_Click"));
    discardSteps(*WindowsMediaPlayer1, mColMP4Files,
                 [&trap](int line, auto&& action) { return trap.at(line, action); });
    trap.at(112, [this] { mainWindow_.show(); });
    trap.at(114, [this] { hide(); });
}

void Form2::discardConvertedFiles() {
    discardSteps(*WindowsMediaPlayer1, mColMP4Files, [](int, auto&& action) { return action(); });
}

void Form2::closeEvent(QCloseEvent* event) {
    // Closing ends the whole program at once; the hidden main window goes with it
    // without running its own closing steps.
    discardConvertedFiles();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    event->accept();
    context_.lifetime.endProgram();
}
