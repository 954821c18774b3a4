#include "ui/results_window.h"
#include "convert/run_folder.h"
#include "shell/error_report.h"
#include "ui/accessibility.h"
#include "ui/design.h"
#include "ui/focus_order.h"
#include "ui/player_module.h"
#include "ui/skin.h"
#include "ui/window_setup.h"

#include <QCloseEvent>
#include <QShowEvent>

ResultsWindow::ResultsWindow(shell::AppContext& context, QWidget& mainWindow,
                             std::unique_ptr<ui::PreviewPlayer> madePlayer)
    : context_(context), mainWindow_(mainWindow), pointer_(*this),
      convertedFiles_(convert::removeRunFolder),
      outputFolder_(context.platform.settings, context.platform.dialogs),
      saver_(context.platform.messages) {
    setObjectName(QStringLiteral("resultsWindow"));
    setWindowTitle(QStringLiteral("Preview"));
    // A screen reader tells it apart from the main window and reads its description (how
    // the run went) as it opens.
    ui::setAccessibleRole(*this, QAccessible::Dialog);
    setAccessibleName(QStringLiteral("Ondavell results"));
    ui::makeWorkingWindow(*this, 8040, 9465);
    buildControls(std::move(madePlayer));
    wireEvents();
}

ResultsWindow::~ResultsWindow() = default;

void ResultsWindow::buildControls(std::unique_ptr<ui::PreviewPlayer> madePlayer) {
    resultsList = new ui::ListView(this);
    resultsList->setObjectName(QStringLiteral("resultsList"));
    resultsList->setGeometry(ui::twipsRect(120, 120, 7800, 1815));
    resultsList->setAccessibleName(QStringLiteral("Converted files"));

    if (madePlayer) {
        player = madePlayer.release();
        player->setParent(this);
    } else {
        player = ui::makePreviewPlayer(ui::playerPartsNow(context_.appFolder), this);
    }
    player->setObjectName(QStringLiteral("player"));
    player->setGeometry(ui::twipsRect(120, 2040, 7800, 5895));

    outputFrame = new QGroupBox(QStringLiteral("Save Result(s) To This Folder"), this);
    outputFrame->setObjectName(QStringLiteral("outputFrame"));
    outputFrame->setGeometry(ui::twipsRect(120, 8040, 7815, 810));
    ui::paintWhite(*outputFrame);
    outputFolderEdit = new QLineEdit(outputFrame);
    outputFolderEdit->setObjectName(QStringLiteral("outputFolderEdit"));
    outputFolderEdit->setGeometry(ui::twipsRect(240, 300, 6660, 345));
    outputFolderEdit->setAccessibleName(QStringLiteral("Output folder"));
    browseButton = new ui::PushButton(QStringLiteral("..."), outputFrame);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    browseButton->setGeometry(ui::twipsRect(6960, 300, 600, 345));
    browseButton->setAccessibleName(QStringLiteral("Choose output folder"));

    backButton = new ui::PushButton(QStringLiteral("< Back"), this);
    backButton->setObjectName(QStringLiteral("backButton"));
    backButton->setGeometry(ui::twipsRect(120, 8955, 3720, 405));
    backButton->setAccessibleName(QStringLiteral("Back"));
    saveButton = new ui::PushButton(QStringLiteral("Save Results"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setGeometry(ui::twipsRect(3960, 8955, 3960, 405));

    // Over the top of the player, shown only while it has something to tell.
    noticeLabel = new ui::Announcer(this, true);
    noticeLabel->setObjectName(QStringLiteral("noticeLabel"));
    noticeLabel->setGeometry(ui::twipsRect(240, 2100, 7560, 330));
    noticeLabel->setAlignment(Qt::AlignCenter);
    noticeLabel->setStyleSheet(QStringLiteral(
        "color:#1f2d3d; background:#fff4c2; border:1px solid #b8a24a; border-radius:3px;"));

    // The player's own controls take its place in the order, after "< Back".
    QList<QWidget*> order = {saveButton, backButton};
    order += ui::focusableChildren(*player);
    order += {resultsList, outputFrame, outputFolderEdit, browseButton};
    ui::setTabOrder(order);
    ui::keepOutOfFocus({outputFrame});
}

void ResultsWindow::showEvent(QShowEvent* event) {
    // "Save Results" holds the focus each time the window opens, not the button that was
    // pressed when it was last left ("< Back" under the focus would discard everything on
    // a stray Space). A window restored by the window system keeps its focus.
    if (!event->spontaneous())
        saveButton->setFocus();
    QWidget::showEvent(event);
}

void ResultsWindow::wireEvents() {
    connect(resultsList, &ui::ListView::itemClicked, this, &ResultsWindow::playRow);
    connect(saveButton, &QPushButton::clicked, this, &ResultsWindow::saveResults);
    connect(browseButton, &QPushButton::clicked, this, &ResultsWindow::pickOutputFolder);
    connect(backButton, &QPushButton::clicked, this, &ResultsWindow::goBack);
    connect(outputFolderEdit, &QLineEdit::textChanged, this, &ResultsWindow::outputFolderChanged);
    pointer_.watch({saveButton, browseButton, backButton},
                   {this, resultsList, resultsList->viewport(), outputFrame});
}

void ResultsWindow::load() {
    if (loaded_)
        return;
    loaded_ = true;
    shell::runGuarded(context_.platform.messages, [this] {
        ui::paintButtonFace(*this);
        ui::setUpWorkingWindow(*this, pointer_, context_.appFolder);
        // An empty text box takes a non-empty value as a change, which stores it.
        outputFolderEdit->setText(outputFolder_.stored());
        resultsList->addColumn(QStringLiteral("Preview"));
        resultsList->setColumnWidthTwips(0, 500);
    });
}

void ResultsWindow::showResults(const shell::ConvertedBatch& batch, const QString& summary) {
    setAccessibleDescription(summary);
    noticeLabel->hide();
    filesAddedSinceShown_ = 0;
    convertedFiles_.take(batch);
    resultsList->clearRows();
    // The column is narrow by design: each row tells its full name when pointed at.
    for (const QString& name : convertedFiles_.displayNames()) {
        resultsList->addRow(name);
        resultsList->topLevelItem(resultsList->rowCount() - 1)->setToolTip(0, name);
    }
    startPlaying(1);
    show();
}

void ResultsWindow::tellFilesAdded(int added) {
    const int count = filesAddedSinceShown_ += added;
    const QString text =
        count == 0 ? QStringLiteral("No files were added to the list.")
        : count == 1
            ? QStringLiteral("1 file was added to the list: \"< Back\" shows it.")
            : QStringLiteral("%1 files were added to the list: \"< Back\" shows them.").arg(count);
    noticeLabel->announce(text);
}

QString ResultsWindow::notice() const {
    return noticeLabel->isVisibleTo(this) ? noticeLabel->text() : QString();
}

void ResultsWindow::playRow(int position) {
    if (position < 1 || position > convertedFiles_.count())
        return;
    pointer_.set(pointer_value::kBusy);
    startPlaying(position);
    pointer_.set(pointer_value::kDefault);
}

void ResultsWindow::startPlaying(int position) {
    player->setSource(convertedFiles_.path(position - 1),
                      convertedFiles_.displayNames().value(position - 1));
    markPlayingRow(position);
}

void ResultsWindow::markPlayingRow(int position) {
    for (int row = 1; row <= resultsList->rowCount(); ++row) {
        QFont font = resultsList->font();
        font.setBold(row == position);
        resultsList->topLevelItem(row - 1)->setFont(0, font);
    }
    // Made current without a click, so the file that plays does not start again.
    resultsList->selectRow(position);
}

void ResultsWindow::saveResults() {
    saver_.saveAll(convertedFiles_, outputFolderEdit->text());
}

void ResultsWindow::pickOutputFolder() {
    const QString folder = outputFolder_.pick(outputFolderEdit->text());
    // The change of text stores the folder.
    if (!folder.isEmpty())
        outputFolderEdit->setText(folder);
}

void ResultsWindow::outputFolderChanged() {
    shell::runGuarded(context_.platform.messages,
                      [this] { outputFolder_.store(outputFolderEdit->text()); });
}

void ResultsWindow::goBack() {
    // None of these steps can fail: a file already gone is passed over silently.
    releasePlayer();
    convertedFiles_.discard();
    noticeLabel->hide();
    mainWindow_.show();
    hide();
}

void ResultsWindow::releasePlayer() {
    player->setSource(QString());
    player->stop();
}

void ResultsWindow::closeEvent(QCloseEvent* event) {
    // Closing ends the whole program at once; the hidden main window goes with it
    // without running its own closing steps.
    releasePlayer();
    convertedFiles_.discard();
    event->accept();
    context_.lifetime.endProgram();
}
