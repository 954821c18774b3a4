/*
 * Exercises the results window built by the ResultsWindowTest fixture, where fill() writes real
 * MP3 files into a fresh run folder and hands them over through showResults, and form() builds and
 * loads the window on first use. The fake application shared by each test records settings reads
 * and writes, shown messages, folder dialogs and whether the program is ending. The tests follow
 * one window across its life: load sets the title, icon, cursor, output folder and a single
 * preview column. A run then plays its first row, clicks and keys move playback, Save Results
 * copies files into the folder, and Back or closing deletes the run's files.
 */
#include "results_fixture.h"
#include "shell/path_helpers.h"
#include "shell/settings.h"
#include "ui/design.h"
#include "ui/player_module.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTest>

using namespace resultstest;

namespace {

// An application folder with a hand cursor of its own beside the program.
QString appFolderWithCursor() {
    // The cursor file is written in ICO format under the name the window looks for beside the
    // program, so load can give the window a pointer with a custom image.
    const QString folder = testenv::makeAppFolder({.tools = false});
    QImage hand(32, 32, QImage::Format_ARGB32);
    hand.fill(Qt::black);
    hand.save(folder + QStringLiteral("/HAND-M.CUR"), "ico");
    return folder;
}

class ResultsWindowWithCursor : public ResultsWindowTest {
  protected:
    // Set in the constructor so the folder is in place before form() first builds and loads the
    // window, which is when load reads it.
    ResultsWindowWithCursor() { app.context.appFolder = appFolderWithCursor(); }
};

// Position is 1-based, the numbering selectedRow answers in, so clicking row 2 and getting 2 back
// shows that the click selected that row. The click lands at the centre of the row's rectangle in
// viewport coordinates.
int clickRow(ResultsWindow& form, int position) {
    QTreeWidgetItem* item = form.resultsList->topLevelItem(position - 1);
    const QPoint centre = form.resultsList->visualItemRect(item).center();
    QTest::mouseClick(form.resultsList->viewport(), Qt::LeftButton, {}, centre);
    return form.resultsList->selectedRow();
}

void click(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// Uses the fixture with the cursor folder, so pointer().hasCustomImage() can be true here while
// the plain fixture's load has none.
TEST_F(ResultsWindowWithCursor, LoadSetsTitleIconCursorFolderAndOneNarrowColumn) {
    ResultsWindow& window = form();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ondavell"));
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_TRUE(window.pointer().hasCustomImage());
    EXPECT_EQ(window.palette().color(QPalette::Window), window.palette().color(QPalette::Button));
    EXPECT_EQ(window.outputFrame->palette().color(QPalette::Window),
              window.outputFrame->palette().color(QPalette::Button));
    // Without a stored folder the desktop stands in, and from then on it is stored.
    EXPECT_EQ(window.outputFolderEdit->text(), shell::desktopFolder());
    // Load not only shows the desktop but writes it to the settings, so the next start reads a
    // stored value.
    EXPECT_EQ(app.settings.values[shell::kKeyOutputFolder], shell::desktopFolder());
    ASSERT_EQ(window.resultsList->columnCount(), 1);
    EXPECT_EQ(window.resultsList->headerItem()->text(0), QStringLiteral("Preview"));
    EXPECT_EQ(window.resultsList->header()->sectionSize(0), ui::twips(500));
}

TEST_F(ResultsWindowTest, LoadKeepsAStoredFolderEvenWhenEmptyAndHasNoHandWithoutTheCursorFile) {
    // An empty string is still a stored value: load shows it as is, and since nothing stands in
    // for it, nothing is written back.
    app.settings.values[shell::kKeyOutputFolder] = QString();
    EXPECT_TRUE(form().outputFolderEdit->text().isEmpty());
    EXPECT_TRUE(app.settings.writes.isEmpty());
    EXPECT_FALSE(form().pointer().hasCustomImage());

    // A second fake application stands in for the next program start, with its own settings
    // holding a stored folder.
    fakes::TestApp nextStart;
    nextStart.settings.values[shell::kKeyOutputFolder] = QStringLiteral("/srv/music");
    ResultsWindow next(nextStart.context, mainWindow);
    next.load();
    EXPECT_EQ(next.outputFolderEdit->text(), QStringLiteral("/srv/music"));
}

// Each of the three rounds fills, loads again and goes Back, so any column or folder read that
// load adds a second time would show up after the loop.
TEST_F(ResultsWindowTest, PreviewColumnStaysSingleOverSeveralLoadsAndRuns) {
    form().outputFolderEdit->setText(QStringLiteral("/typed/"));
    for (int run = 0; run < 3; ++run) {
        fill({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
        form().load();
        click(form().backButton);
    }
    EXPECT_EQ(form().resultsList->columnCount(), 1);
    EXPECT_EQ(form().outputFolderEdit->text(),
              QStringLiteral("/typed/")); // the setting is read once
    EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(ResultsWindowTest, ClickingARowPlaysItsOwnFileWithTheHourglassAroundTheHandOver) {
    // Three sources, the second failed: two rows, the second holding the third's file.
    fill({QStringLiteral("one.mp3"), QStringLiteral("three.mp3")});
    ResultsWindow& window = form();
    EXPECT_TRUE(window.isVisible());
    ui::MediaPlayer& player = mediaPlayerOf(window);
    // fill already handed the first file to the player, so playback starts without any click.
    EXPECT_EQ(player.source(), files().value(0)); // playing before any click
    int pointerAtHandOver = -1;
    // Records the pointer value at the moment the player's source changes, which proves the busy
    // pointer is up during the hand-over; afterwards it is back to the default.
    QObject::connect(player.player(), &QMediaPlayer::sourceChanged, &window,
                     [&] { pointerAtHandOver = window.pointer().value(); });

    EXPECT_EQ(clickRow(window, 2), 2);
    EXPECT_EQ(player.source(), files().value(1));
    EXPECT_EQ(player.player()->source(), QUrl::fromLocalFile(files().value(1)));
    EXPECT_EQ(pointerAtHandOver, pointer_value::kBusy);
    EXPECT_EQ(window.pointer().value(), pointer_value::kDefault);

    // A click below the last row plays nothing.
    pointerAtHandOver = -1;
    // The point two pixels above the viewport's bottom lies below both rows, so no row is hit and
    // the recorded pointer value stays at -1, meaning the source never changed.
    const QWidget* rows = window.resultsList->viewport();
    QTest::mouseClick(window.resultsList->viewport(), Qt::LeftButton, {},
                      QPoint(rows->width() / 2, rows->height() - 2));
    EXPECT_EQ(pointerAtHandOver, -1);
    EXPECT_EQ(player.source(), files().value(1));
}

TEST_F(ResultsWindowTest, EveryRowTellsItsNameAndThePlayingRowIsMarkedWithoutStartingAgain) {
    ResultsWindow& window = form();
    int sourcesGiven = 0;
    QObject::connect(mediaPlayerOf(window).player(), &QMediaPlayer::sourceChanged, &window,
                     [&] { ++sourcesGiven; });
    const QStringList names = {QStringLiteral("01 Harbour Lights (Live at the Pier).mp3"),
                               QStringLiteral("02 Low Tide.mp3"),
                               QStringLiteral("03 Salt Road.mp3")};
    fill(names);
    ui::ListView& rows = *window.resultsList;
    // Collects the 1-based rows whose font is bold, the mark of the playing row.
    const auto marked = [&] {
        QList<int> bold;
        for (int row = 1; row <= rows.rowCount(); ++row)
            if (rows.topLevelItem(row - 1)->font(0).bold())
                bold << row;
        return bold;
    };
    const auto title = [&] {
        return window.player->findChild<QLabel*>(QStringLiteral("mediaTitle"))->text();
    };

    for (int row = 1; row <= rows.rowCount(); ++row)
        EXPECT_EQ(rows.topLevelItem(row - 1)->toolTip(0), names.value(row - 1));
    // The first file plays at once and its row shows it, without a second start.
    EXPECT_EQ(marked(), QList<int>{1});
    EXPECT_EQ(rows.selectedRow(), 1);
    EXPECT_EQ(rows.currentItem(), rows.topLevelItem(0));
    EXPECT_EQ(window.player->source(), files().value(0));
    // One source change in all: selecting row 1 during showResults did not hand the file to the
    // player a second time.
    EXPECT_EQ(sourcesGiven, 1);
    // An untagged file goes by its row's name, not by its temporary one.
    EXPECT_EQ(title(), names.value(0));

    EXPECT_EQ(clickRow(window, 3), 3);
    EXPECT_EQ(marked(), QList<int>{3});
    EXPECT_EQ(sourcesGiven, 2);
    EXPECT_EQ(window.player->source(), files().value(2));
    // Waits up to 20 seconds until the media is buffered or finished, or the player shows a status
    // text, so the file's tags have been read before the title is checked again.
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            const auto status = mediaPlayerOf(window).player()->mediaStatus();
            return status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::EndOfMedia ||
                   !window.player->statusText().isEmpty();
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(title(), names.value(2)) << "once the file's tags are read";

    // The keyboard moves the mark as a click does.
    QTest::keyClick(&rows, Qt::Key_Up);
    // The Up key from row 3 marks row 2 and gives the player a third source, just as a click
    // would.
    EXPECT_EQ(marked(), QList<int>{2});
    EXPECT_EQ(sourcesGiven, 3);

    // The next run starts on its own first row.
    click(window.backButton);
    // After Back, a new run with different names resets the mark and selection to row 1 and
    // replaces the old tooltips.
    fill({QStringLiteral("04 Undertow.mp3"), QStringLiteral("05 Ebb.mp3")});
    EXPECT_EQ(marked(), QList<int>{1});
    EXPECT_EQ(rows.selectedRow(), 1);
    EXPECT_EQ(rows.topLevelItem(1)->toolTip(0), QStringLiteral("05 Ebb.mp3"));
}

TEST_F(ResultsWindowTest, BackReleasesAndDeletesTheFilesAndReturnsToTheMainWindow) {
    fill({QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")});
    ResultsWindow& window = form();
    // Hidden first so that its being visible afterwards shows that Back brought it back.
    mainWindow.hide();
    const QStringList converted = files();
    QFile::remove(converted.at(1)); // someone else removed one: no message for it

    click(window.backButton);
    EXPECT_TRUE(app.messages.shown.empty());
    for (const QString& file : converted)
        EXPECT_FALSE(shell::fileExists(file)) << qPrintable(file);
    EXPECT_TRUE(window.player->source().isEmpty());
    EXPECT_TRUE(mediaPlayerOf(window).player()->source().isEmpty());
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.resultsList->rowCount(), 3); // rows and entries wait for the next run
    // The list of paths still names the deleted files until the next fill replaces them.
    EXPECT_EQ(files(), converted);

    // A one-file run after three rows leaves exactly one row, so the earlier rows are dropped by
    // showResults rather than by Back.
    fill({QStringLiteral("d.mp3")});
    EXPECT_EQ(window.resultsList->rowCount(), 1);
    EXPECT_EQ(window.resultsList->rowText(1), QStringLiteral("d.mp3"));
    EXPECT_EQ(window.player->source(), files().value(0));
    click(window.backButton);
    EXPECT_FALSE(shell::fileExists(files().value(0)));
}

TEST_F(ResultsWindowTest, ClosingDeletesTheFilesKeepsSavedCopiesAndEndsTheProgramAtOnce) {
    fill({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
    ResultsWindow& window = form();
    const QString output = testenv::freshFolder(QStringLiteral("saved"));
    window.outputFolderEdit->setText(output);
    // Saving before closing lets the test check that the saved copies outlive the close while the
    // run's own files do not.
    click(window.saveButton);
    ASSERT_EQ(app.messages.texts(), QStringList{QStringLiteral("Done.")});
    const QStringList converted = files();
    QFile::remove(converted.at(0));
    mainWindow.hide();

    // close() returning true means the close was accepted; the program's lifetime then reports it
    // is ending while the main window's close count stays at 0, so the main window is never asked
    // to close.
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(app.lifetime.ending());
    EXPECT_EQ(mainWindow.closes, 0);
    // The single message is the "Done." from the save; closing itself reports nothing, even for
    // the file removed beforehand.
    EXPECT_EQ(app.messages.shown.size(), 1u);
    for (const QString& file : converted)
        EXPECT_FALSE(shell::fileExists(file)) << qPrintable(file);
    EXPECT_EQ(testenv::fileNames(output),
              (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
    EXPECT_TRUE(mediaPlayerOf(window).player()->source().isEmpty());
}

TEST_F(ResultsWindowTest, SaveResultsHoldsTheFocusEachTimeTheWindowOpens) {
    ResultsWindow& window = form();
    const auto showAndFocus = [&] {
        window.show();
        // Activating the window and waiting until it is active matters because focus only goes to
        // a widget of an active window; the wait then requires the focus to settle on Save
        // Results.
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window) &&
               testenv::waitUntil([&] { return QApplication::focusWidget() == window.saveButton; });
    };
    const auto pressSpace = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); };

    fill({QStringLiteral("a.mp3")});
    ASSERT_TRUE(showAndFocus());
    // The user tabs to "< Back" and leaves with Space.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Tab from Save Results reaches Back, so the window was hidden with the focus on Back.
    ASSERT_EQ(QApplication::focusWidget(), window.backButton);
    pressSpace();
    ASSERT_FALSE(window.isVisible());

    // The next run's window opens on "Save Results": Space saves instead of discarding.
    fill({QStringLiteral("b.mp3")});
    // The window reopens after being left with the focus on Back, yet the focus must be on Save
    // Results again, so a stray Space saves rather than discards.
    ASSERT_TRUE(showAndFocus()) << "focus on "
                                << qPrintable(QApplication::focusWidget()
                                                  ? QApplication::focusWidget()->objectName()
                                                  : QStringLiteral("nothing"));
    const QString output = testenv::freshFolder(QStringLiteral("saved"));
    window.outputFolderEdit->setText(output);
    pressSpace();
    EXPECT_EQ(app.messages.texts(), QStringList{QStringLiteral("Done.")});
    EXPECT_EQ(testenv::fileNames(output), QStringList{QStringLiteral("b.mp3")});
    // Saving keeps the window open.
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ResultsWindowTest, SaveResultsCopiesIntoTheDesktopByDefault) {
    fill({QStringLiteral("one.mp3"), QStringLiteral("three.mp3")});
    const QString desktop = shell::desktopFolder();
    ASSERT_EQ(form().outputFolderEdit->text(), desktop);
    click(form().saveButton);
    EXPECT_EQ(app.messages.texts(), QStringList{QStringLiteral("Done.")});
    for (const QString& name : {QStringLiteral("one.mp3"), QStringLiteral("three.mp3")}) {
        // The desktop folder ends in a separator (checked in the OutputFolder tests), so joining
        // it with the name gives a full path.
        EXPECT_TRUE(QFileInfo::exists(desktop + name)) << qPrintable(name);
        QFile::remove(desktop + name);
    }
    EXPECT_EQ(form().player->source(), files().value(0)); // saving leaves the player alone
}

TEST_F(ResultsWindowTest, BrowsingAndTypingFillTheFolderTextAndStoreEveryChange) {
    const QString output = testenv::freshFolder(QStringLiteral("out"));
    // The dialog answers are used in order: the first browse picks the folder and the second
    // returns an empty string, as a cancel does.
    app.dialogs.folderAnswers = {output, QString()};
    click(form().browseButton);
    EXPECT_EQ(app.dialogs.prompts.value(0), QStringLiteral("Please select folder:"));
    // A picked folder gets one trailing separator, and the new text is stored at once.
    EXPECT_EQ(form().outputFolderEdit->text(), output + QLatin1Char('/'));
    EXPECT_EQ(app.settings.values[shell::kKeyOutputFolder], output + QLatin1Char('/'));
    const int writes = app.settings.writes.size();
    click(form().browseButton); // cancelled
    EXPECT_EQ(form().outputFolderEdit->text(), output + QLatin1Char('/'));
    EXPECT_EQ(app.settings.writes.size(), writes);

    app.settings.writes.clear();
    form().outputFolderEdit->clear();
    QTest::keyClicks(form().outputFolderEdit, output);
    // Clearing the box is one change and each typed character another, so typing a path of n
    // characters after a clear makes n + 1 writes, the last holding the full text.
    EXPECT_EQ(app.settings.writes.size(), output.size() + 1); // the clear and each key
    EXPECT_EQ(app.settings.writes.last(), shell::kKeyOutputFolder + QLatin1Char('=') + output);

    fakes::TestApp nextStart;
    // Copies the stored values into a fresh start, so the next window's load must show the typed
    // folder.
    nextStart.settings.values = app.settings.values;
    ResultsWindow next(nextStart.context, mainWindow);
    next.load();
    EXPECT_EQ(next.outputFolderEdit->text(), output);
    EXPECT_TRUE(app.messages.shown.empty());
}

// Without the player module (missing or broken) the window still lists, saves and discards
// the run's files; its player area says why nothing plays.
TEST_F(ResultsWindowTest, WithoutThePlayerModuleTheFilesAreStillListedSavedAndDiscarded) {
    // A window built with a preview player made from two null pointers; its player area reports
    // that the player could not be loaded while the list, save and Back still work.
    form_ = std::make_unique<ResultsWindow>(
        app.context, mainWindow,
        std::unique_ptr<ui::PreviewPlayer>(ui::makePreviewPlayer(nullptr, nullptr)));
    // Loaded here because form_ is already set, so form() will neither build nor load it again.
    form_->load();
    fill({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
    ResultsWindow& window = form();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.resultsList->rowCount(), 2);
    EXPECT_EQ(window.player->source(), files().value(0));
    EXPECT_EQ(window.player->statusText(), QStringLiteral("The player could not be loaded."));

    const QString output = testenv::freshFolder(QStringLiteral("saved"));
    window.outputFolderEdit->setText(output);
    click(window.saveButton);
    EXPECT_EQ(app.messages.texts(), QStringList{QStringLiteral("Done.")});
    EXPECT_EQ(testenv::fileNames(output),
              (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
    const QStringList converted = files();
    click(window.backButton);
    for (const QString& file : converted)
        EXPECT_FALSE(shell::fileExists(file)) << qPrintable(file);
    EXPECT_TRUE(mainWindow.isVisible());
}
