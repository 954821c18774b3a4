#include "ui/main_window.h"
#include "convert/conversion_run.h"
#include "convert/run_log.h"
#include "platform/qt_modal_dialogs.h"
#include "shell/error_report.h"
#include "shell/model_rows.h"
#include "shell/path_helpers.h"
#include "shell/single_instance.h"
#include "shell/startup.h"
#include "sources/source_adder.h"
#include "ui/accessibility.h"
#include "ui/design.h"
#include "ui/focus_order.h"
#include "ui/results_window.h"
#include "ui/run_report_boxes.h"
#include "ui/run_speech.h"
#include "ui/splash_window.h"
#include "ui/window_setup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <utility>

MainWindow::MainWindow(shell::AppContext& context) : context_(context), pointer_(*this) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Form1"));
    ui::setAccessibleRole(*this, QAccessible::Window);
    setAccessibleName(QStringLiteral("Ondavell"));
    ui::makeWorkingWindow(*this, 8040, 4965);
    buildControls();
    makeSourceAdder();
    wireEvents();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls() {
    sourceList = new ui::SourceListView(this);
    sourceList->setObjectName(QStringLiteral("sourceList"));
    sourceList->setGeometry(ui::twipsRect(120, 120, 7800, 1815));
    sourceList->setToolTip(QStringLiteral(
        "Drag and drop files here. Double-click item to remove it. Move bar to right and out "
        "of window to reveal full names."));
    sourceList->setAcceptsFileDrops(true);
    // A long path keeps its end, the file name, in sight.
    sourceList->setTextElideMode(Qt::ElideMiddle);
    sourceList->setFollowsAddedRows(true);
    sourceList->setAccessibleName(QStringLiteral("FLAC files to convert"));
    sourceList->setAccessibleDescription(sourceList->toolTip());

    const auto button = [this](const char* name, const QString& caption, QRect where) {
        auto* made = new ui::PushButton(caption, this);
        made->setObjectName(QLatin1String(name));
        made->setGeometry(where);
        return made;
    };
    addFilesButton = button("addFilesButton", QStringLiteral("Add FLAC File(s)"),
                            ui::twipsRect(120, 2025, 3840, 405));
    addFolderButton = button("addFolderButton", QStringLiteral("Add All FLAC File(s) In Folder"),
                             ui::twipsRect(4080, 2025, 3840, 405));
    clearButton =
        button("clearButton", QStringLiteral("Clear List"), ui::twipsRect(120, 2525, 3840, 405));
    samplesButton = button("samplesButton", QStringLiteral("Load Sample/Example Files"),
                           ui::twipsRect(4080, 2520, 3840, 405));

    bitrateFrame = new QGroupBox(QStringLiteral("KBPS"), this);
    bitrateFrame->setObjectName(QStringLiteral("bitrateFrame"));
    bitrateFrame->setGeometry(ui::twipsRect(120, 2990, 7800, 800));
    ui::paintWhite(*bitrateFrame);
    bitrateFrame->setAccessibleName(QStringLiteral("Bitrate (kbps)"));
    bitrateBox = new QComboBox(bitrateFrame);
    bitrateBox->setObjectName(QStringLiteral("bitrateBox"));
    bitrateBox->setAccessibleName(QStringLiteral("Bitrate (kbps)"));
    bitrateBox->setEditable(false);
    bitrateBox->setGeometry(ui::twipsRect(240, 300, 7335, 345));

    startButton = button("startButton", QStringLiteral("Start Converting"),
                         ui::twipsRect(120, 3900, 7800, 405));
    progressBar = new ui::ProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(ui::twipsRect(120, 4420, 7800, 405));
    progressBar->setAccessibleName(QStringLiteral("Conversion progress"));

    // Off the left edge: never seen, but first in the tab order so it holds the focus.
    focusHolder = new QPushButton(QStringLiteral("focusHolder"), this);
    focusHolder->setObjectName(QStringLiteral("focusHolder"));
    focusHolder->setFont(ui::hiddenButtonFont());
    focusHolder->setGeometry(ui::twipsRect(-720, 2640, 615, 495));
    focusHolder->setAutoDefault(false);
    // It holds the focus as the window opens, so a screen reader names it first.
    focusHolder->setAccessibleName(QStringLiteral("Ondavell"));
    focusHolder->setAccessibleDescription(
        QStringLiteral("Press Tab to reach the list of FLAC files to convert."));

    // Out of sight: it speaks to a screen reader and shows nothing.
    announcer_ = new ui::Announcer(this, false);
    announcer_->setGeometry(0, 0, 1, 1);

    ui::setTabOrder({focusHolder, sourceList, progressBar, bitrateFrame, bitrateBox, addFilesButton,
                     addFolderButton, startButton, clearButton, samplesButton});
    // Their places in the order are kept, but a frame or a display never takes the focus.
    ui::keepOutOfFocus({progressBar, bitrateFrame});
    focusHolder->setFocus();
}

void MainWindow::wireEvents() {
    connect(sourceList, &ui::SourceListView::keyDown, this, &MainWindow::sourceListKeyDown);
    connect(sourceList, &ui::SourceListView::doubleClicked, this,
            &MainWindow::removeSelectedSource);
    // Queued: the drag source hears that the drop was taken before a long scan starts.
    connect(sourceList, &ui::SourceListView::filesDropped, this, &MainWindow::addDropped,
            Qt::QueuedConnection);
    connect(addFilesButton, &QPushButton::clicked, this, &MainWindow::addFiles);
    connect(startButton, &QPushButton::clicked, this, &MainWindow::startConverting);
    connect(addFolderButton, &QPushButton::clicked, this, &MainWindow::addFolder);
    connect(clearButton, &QPushButton::clicked, this, &MainWindow::clearList);
    connect(samplesButton, &QPushButton::clicked, this, &MainWindow::addSamples);
    connect(bitrateBox, &QComboBox::activated, this, &MainWindow::bitrateChosen);
    connect(bitrateBox, &QComboBox::currentTextChanged, this, &MainWindow::bitrateTextChanged);
    pointer_.watch({addFilesButton, startButton, addFolderButton, clearButton, samplesButton},
                   {this, sourceList, sourceList->viewport(), bitrateFrame});
}

void MainWindow::makeSourceAdder() {
    sourceAdder_ = std::make_unique<sources::SourceAdder>(
        context_.platform, context_.lifetime, context_.appFolder, *sourceList, addingPointer_);
    sourceAdder_->setAllAdded([this] {
        if (const auto before = std::exchange(rowsBeforeHandOver_, std::nullopt); before)
            resultsWindow().tellFilesAdded(sourceList->rowCount() - *before);
    });
}

// Removing rows is plain list work that cannot fail: no feature, no trap.
void MainWindow::sourceListKeyDown(int key) {
    if (key == Qt::Key_Delete)
        removeSelectedSource();
}

void MainWindow::removeSelectedSource() {
    // With nothing selected there is nothing to remove, silently.
    sourceList->removeRow(sourceList->selectedRow());
}

void MainWindow::clearList() {
    // A folder tree still being added goes on after the emptied list.
    sourceList->clearRows();
}

bool MainWindow::adding() const {
    return sourceAdder_->adding();
}

void MainWindow::addFiles() {
    sourceAdder_->addFiles();
}

void MainWindow::addFolder() {
    sourceAdder_->addFolderTree();
}

void MainWindow::addSamples() {
    sourceAdder_->addSamples();
}

void MainWindow::addDropped(const QStringList& paths) {
    countWhenHandedOver();
    sourceAdder_->addDropped(paths);
}

void MainWindow::addFromCommandLine(const QStringList& arguments) {
    countWhenHandedOver();
    sourceAdder_->addFromCommandLine(arguments);
}

// Nothing can be dropped on the hidden list: files that come while the results window is
// shown are handed over by another start, out of the user's sight, and the results window
// tells of them once they are in.
void MainWindow::countWhenHandedOver() {
    if (resultsShown() && !rowsBeforeHandOver_)
        rowsBeforeHandOver_ = sourceList->rowCount();
}

void MainWindow::load(std::function<void()> loaded) {
    const auto rest = [this, loaded = std::move(loaded)] {
        shell::runGuarded(context_.platform.messages, [this] {
            setUpSourceListColumn();
            fillBitrateList();
        });
        if (loaded)
            loaded();
    };
    bool splashShown = false;
    shell::runGuarded(context_.platform.messages, [&] {
        ui::applySkin(*this, skin, context_.appFolder);
        ui::setUpWorkingWindow(*this, pointer_, context_.appFolder);
        shell::openHomePageByChance(context_.platform.random, context_.platform.clock,
                                    context_.platform.shell);
        splash_ = std::make_unique<SplashWindow>(context_);
        splashShown = true;
        // The sequence goes on once the splash's pause is over.
        splash_->showForPause(rest);
    });
    if (!splashShown)
        rest();
}

void MainWindow::setUpSourceListColumn() {
    sourceList->setCaption(QStringLiteral("FLAC File(s)"));
    sourceList->setColumnWidthTwips(0, 6500);
}

ResultsWindow& MainWindow::resultsWindow() {
    if (!resultsWindow_)
        resultsWindow_ = resultsPreparation_.take();
    resultsWindow_->load();
    return *resultsWindow_;
}

bool MainWindow::resultsWindowLoaded() const {
    return resultsWindow_ && resultsWindow_->loaded();
}

void MainWindow::fillBitrateList() {
    {
        // Filling must not pass through the first entry as a change of the choice.
        const QSignalBlocker quiet(bitrateBox);
        bitrateBox->addItems(convert::bitrateEntries());
        bitrateBox->setCurrentIndex(-1);
    }
    bitrateBox->setCurrentIndex(bitrateBox->findText(bitrateChoice_.stored()));
}

void MainWindow::bitrateChosen() {
    bitrateChoice_.store(bitrateBox->currentText());
}

void MainWindow::bitrateTextChanged() {
    bitrateChosen();
}

convert::ConversionRun& MainWindow::conversion() {
    if (!conversion_) {
        modals_ = std::make_unique<platform::QtModalDialogs>();
        conversion_ = std::make_unique<convert::ConversionRun>(context_.platform, context_.lifetime,
                                                               context_.appFolder, *progressBar,
                                                               runPointer_, modals_.get());
        // The row being converted comes into view; the selection stays the user's.
        conversion_->setFileStarted([this](int row) { sourceList->scrollToRow(row); });
        runLog_ = std::make_unique<convert::RunLog>();
        conversion_->addObserver(runLog_.get());
        reportBoxes_ = std::make_unique<ui::RunReportBoxes>(context_.platform.messages);
        conversion_->addObserver(reportBoxes_.get());
        runSpeech_ = std::make_unique<ui::RunSpeech>(*announcer_, *progressBar);
        conversion_->addObserver(runSpeech_.get());
        // A window hidden or minimized meanwhile may still count as active for a moment.
        runEndNotice_ = std::make_unique<ui::RunEndNotice>(context_.platform.notifications, [] {
            const QWidget* active = QApplication::activeWindow();
            return active && active->isVisible() && !active->isMinimized();
        });
        conversion_->addObserver(runEndNotice_.get());
        conversion_->setFinished(
            [this](const convert::RunReport& report) { conversionFinished(report); });
    }
    return *conversion_;
}

bool MainWindow::converting() const {
    return (conversion_ && conversion_->running()) || resultsWaiting_;
}

void MainWindow::startConverting() {
    // The rows as they stand now; rows removed during the run are passed over.
    auto rows = std::make_unique<shell::ModelRows>(*sourceList->model());
    const QStringList sources = rows->paths();
    if (sources.isEmpty()) {
        context_.platform.messages.show(QStringLiteral("No files added."),
                                        QStringLiteral("Ondavell"), platform::MsgIcon::None,
                                        platform::MsgButtons::Ok);
        return;
    }
    if (!conversion().start(
            sources, [this] { return bitrateBox->currentText(); }, std::move(rows)))
        return;
    // The results window and its player are made and loaded while the first files
    // convert, not in the moment between the last tool's end and the window showing.
    resultsPreparation_.start(std::exchange(resultsWindowPrepared_, {}));
    resultsPreparation_.whenReady([this] { resultsWindow(); });
}

void MainWindow::conversionFinished(const convert::RunReport& report) {
    if (report.cutShort)
        return;
    if (report.batch.files.isEmpty()) {
        context_.platform.messages.show(QStringLiteral("Failed to convert file(s)."),
                                        QStringLiteral("Ondavell"), platform::MsgIcon::None,
                                        platform::MsgButtons::Ok, runLog_->failureDetails());
        return;
    }
    showResults(report.batch, ui::convertedSummary(report));
    // Some but not all files gave no result: said once, as the results window opens.
    if (const QString partly = runLog_->partialFailureText(); !partly.isEmpty())
        context_.platform.messages.show(partly, QStringLiteral("Ondavell"), platform::MsgIcon::None,
                                        platform::MsgButtons::Ok, runLog_->failureDetails());
}

// The results window takes over the run's files in place of an earlier run's, plays
// the first one and shows itself in place of the main window.
void MainWindow::showResults(const shell::ConvertedBatch& batch, const QString& summary) {
    // A run shorter than the window's preparation waits for its last steps.
    resultsWaiting_ = true;
    resultsPreparation_.whenReady([this, batch, summary] {
        resultsWaiting_ = false;
        resultsWindow().showResults(batch, summary);
        hide();
    });
}

bool MainWindow::resultsShown() const {
    return resultsWindow_ && resultsWindow_->isVisible();
}

void MainWindow::whenResultsWindowPrepared(std::function<void()> prepared) {
    resultsWindowPrepared_ = std::move(prepared);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program at once, whatever else is loaded.
    event->accept();
    context_.lifetime.endProgram();
}
