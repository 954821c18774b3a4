#pragma once
// The main window: the source list, the four ways of adding to it, the bitrate
// choice and "Start Converting".

#include "convert/bitrate_choice.h"
#include "shell/app_context.h"
#include "shell/converted_file.h"
#include "shell/shared_busy_pointer.h"
#include "ui/controls.h"
#include "ui/pointer.h"
#include "ui/results_preparation.h"
#include "ui/skin.h"
#include "ui/source_list_view.h"

#include <QComboBox>
#include <QGroupBox>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class ResultsWindow;
class SplashWindow;
namespace convert {
class ConversionRun;
class RunLog;
struct RunReport;
} // namespace convert
namespace platform {
class QtModalDialogs;
}
namespace sources {
class SourceAdder;
}
namespace ui {
class Announcer;
class RunEndNotice;
class RunReportBoxes;
class RunSpeech;
} // namespace ui

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindow(shell::AppContext& context);
    ~MainWindow() override;

    // The start-up sequence; runs once before the window is first shown. `loaded` runs
    // when it is over: at once, or after the splash's pause.
    void load(std::function<void()> loaded = {});

    // The results window, loaded (hidden) on first use.
    ResultsWindow& resultsWindow();
    bool resultsWindowLoaded() const;
    SplashWindow* splash() const { return splash_.get(); }

    WindowPointer& pointer() { return pointer_; }

    // Source list.
    void sourceListKeyDown(int key);
    void removeSelectedSource();
    void clearList();
    // Adding files.
    void addFiles();
    void addFolder();
    void addSamples();
    void addDropped(const QStringList& paths);
    // Whether folder trees or drops are still being added to the list.
    bool adding() const;
    // Files and folders named on the command line ("Open With Ondavell"), relative ones
    // taken from the working folder, go in as a drop of the same paths would.
    void addFromCommandLine(const QStringList& arguments);
    // Bitrate choice.
    void bitrateChosen();
    void bitrateTextChanged();
    // Conversion run.
    void startConverting();
    // True from the start of a run until its results are shown.
    bool converting() const;
    // The first run makes the results window and loads its player while its tools work, so
    // that neither the start nor the idle window carries them and the end of the run does
    // not wait for them. `prepared` (for tests) runs when that is done.
    void whenResultsWindowPrepared(std::function<void()> prepared);

    // Designed controls.
    ui::SourceListView* sourceList;
    ui::PushButton* addFilesButton;
    ui::PushButton* addFolderButton;
    ui::PushButton* clearButton;
    ui::PushButton* samplesButton;
    QGroupBox* bitrateFrame;
    QComboBox* bitrateBox;
    ui::PushButton* startButton;
    ui::ProgressBar* progressBar;
    QPushButton* focusHolder;
    ui::SkinFramework skin;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void makeSourceAdder();
    void wireEvents();
    void setUpSourceListColumn();
    void fillBitrateList();
    void conversionFinished(const convert::RunReport& report);
    void showResults(const shell::ConvertedBatch& batch, const QString& summary);
    bool resultsShown() const;
    void countWhenHandedOver();

    shell::AppContext& context_;
    std::function<void()> resultsWindowPrepared_;
    bool resultsWaiting_ = false;
    WindowPointer pointer_;
    // Adding folder trees and converting keep the pointer busy each for their own work.
    shell::SharedBusyPointer busyWork_{pointer_};
    shell::SharedBusyPointer::User addingPointer_{busyWork_};
    shell::SharedBusyPointer::User runPointer_{busyWork_};
    ResultsWindowPreparation resultsPreparation_{context_, *this};
    std::unique_ptr<ResultsWindow> resultsWindow_;
    std::unique_ptr<SplashWindow> splash_;
    std::unique_ptr<sources::SourceAdder> sourceAdder_;
    convert::BitrateChoice bitrateChoice_{context_.platform.settings, context_.platform.messages};
    // Keeps every run in the user's state folder and tells why files gave no result;
    // made with the conversion run, which it outlives.
    std::unique_ptr<convert::RunLog> runLog_;
    // A step that failed is shown as it is told.
    std::unique_ptr<ui::RunReportBoxes> reportBoxes_;
    // Tells a screen reader which file converts, and the desktop how a run went when the
    // program is not in front.
    ui::Announcer* announcer_ = nullptr;
    std::unique_ptr<ui::RunSpeech> runSpeech_;
    std::unique_ptr<ui::RunEndNotice> runEndNotice_;
    // The rows listed when files handed over by another start began to come in while the
    // results window was shown.
    std::optional<int> rowsBeforeHandOver_;
    // The run stands still while any modal dialog of the program is open.
    std::unique_ptr<platform::QtModalDialogs> modals_;
    // The conversion run, made on the first start.
    std::unique_ptr<convert::ConversionRun> conversion_;
    convert::ConversionRun& conversion();
};
