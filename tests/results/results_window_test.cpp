#include "results_fixture.h"
#include "shell/path_helpers.h"
#include "shell/settings.h"
#include "ui/design.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTest>

using namespace resultstest;

namespace {

// An application folder with a hand cursor of its own beside the program.
QString appFolderWithCursor() {
    const QString folder = testenv::makeAppFolder({.tools = false});
    QImage hand(32, 32, QImage::Format_ARGB32);
    hand.fill(Qt::black);
    hand.save(folder + QStringLiteral("/HAND-M.CUR"), "ico");
    return folder;
}

class ResultsWindowWithCursor : public ResultsWindowTest {
  protected:
    ResultsWindowWithCursor() { app.context.appFolder = appFolderWithCursor(); }
};

int clickRow(Form2& form, int position) {
    QTreeWidgetItem* item = form.ListView1->topLevelItem(position - 1);
    const QPoint centre = form.ListView1->visualItemRect(item).center();
    QTest::mouseClick(form.ListView1->viewport(), Qt::LeftButton, {}, centre);
    return form.ListView1->selectedRow();
}

} // namespace

TEST_F(ResultsWindowWithCursor, LoadSetsTitleIconCursorFolderAndOneNarrowColumn) {
    Form2& window = form();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ondavell"));
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_TRUE(window.pointer().hasCustomImage());
    EXPECT_EQ(window.palette().color(QPalette::Window), window.palette().color(QPalette::Button));
    EXPECT_EQ(window.Frame1->palette().color(QPalette::Window),
              window.Frame1->palette().color(QPalette::Button));
    // Without a stored folder the desktop stands in, and from then on it is stored.
    EXPECT_EQ(window.Text1->text(), shell::DesktopFolder());
    EXPECT_EQ(app.settings.values[shell::kKeyOutputFolder], shell::DesktopFolder());
    ASSERT_EQ(window.ListView1->columnCount(), 1);
    EXPECT_EQ(window.ListView1->headerItem()->text(0), QStringLiteral("Preview"));
    EXPECT_EQ(window.ListView1->header()->sectionSize(0), ui::twips(500));
}

TEST_F(ResultsWindowTest, LoadKeepsAStoredFolderEvenWhenEmptyAndHasNoHandWithoutTheCursorFile) {
    app.settings.values[shell::kKeyOutputFolder] = QString();
    EXPECT_TRUE(form().Text1->text().isEmpty());
    EXPECT_TRUE(app.settings.writes.isEmpty());
    EXPECT_FALSE(form().pointer().hasCustomImage());

    fakes::TestApp nextStart;
    nextStart.settings.values[shell::kKeyOutputFolder] = QStringLiteral("/srv/music");
    Form2 next(nextStart.context, mainWindow);
    next.Form_Load();
    EXPECT_EQ(next.Text1->text(), QStringLiteral("/srv/music"));
}

TEST_F(ResultsWindowTest, PreviewColumnStaysSingleOverSeveralLoadsAndRuns) {
    form().Text1->setText(QStringLiteral("/typed/"));
    for (int run = 0; run < 3; ++run) {
        fill({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
        form().Form_Load();
        form().PushButton8_Click();
    }
    EXPECT_EQ(form().ListView1->columnCount(), 1);
    EXPECT_EQ(form().Text1->text(), QStringLiteral("/typed/")); // the setting is read once
    EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(ResultsWindowTest, ClickingARowPlaysItsOwnFileWithTheHourglassAroundTheHandOver) {
    // Three sources, the second failed: two rows, the second holding the third's file.
    fill({QStringLiteral("one.mp3"), QStringLiteral("three.mp3")});
    Form2& window = form();
    window.show();
    results::MediaPlayer& player = *window.WindowsMediaPlayer1;
    EXPECT_EQ(player.URL(), window.mColMP4Files.value(0)); // playing before any click
    int pointerAtHandOver = -1;
    QObject::connect(player.player(), &QMediaPlayer::sourceChanged, &window,
                     [&] { pointerAtHandOver = window.pointer().value(); });

    EXPECT_EQ(clickRow(window, 2), 2);
    EXPECT_EQ(player.URL(), window.mColMP4Files.value(1));
    EXPECT_EQ(player.player()->source(), QUrl::fromLocalFile(window.mColMP4Files.value(1)));
    EXPECT_EQ(pointerAtHandOver, pointer_value::kBusy);
    EXPECT_EQ(window.pointer().value(), pointer_value::kDefault);

    window.ListView1->clearRows();
    pointerAtHandOver = -1;
    window.ListView1_ItemClick(1); // an empty list: nothing happens
    EXPECT_EQ(pointerAtHandOver, -1);
    EXPECT_EQ(player.URL(), window.mColMP4Files.value(1));
}

TEST_F(ResultsWindowTest, BackReleasesAndDeletesTheFilesAndReturnsToTheMainWindow) {
    fill({QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")});
    Form2& window = form();
    window.show();
    mainWindow.hide();
    const QStringList files = window.mColMP4Files;
    QFile::remove(files.at(1)); // someone else removed one: no message for it

    window.PushButton8_Click();
    EXPECT_TRUE(app.messages.shown.empty());
    for (const QString& file : files)
        EXPECT_FALSE(shell::FileExists(file)) << qPrintable(file);
    EXPECT_TRUE(window.WindowsMediaPlayer1->URL().isEmpty());
    EXPECT_TRUE(window.WindowsMediaPlayer1->player()->source().isEmpty());
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.ListView1->rowCount(), 3); // rows and entries wait for the next run
    EXPECT_EQ(window.mColMP4Files, files);

    fill({QStringLiteral("d.mp3")});
    EXPECT_EQ(window.ListView1->rowCount(), 1);
    EXPECT_EQ(window.ListView1->rowText(1), QStringLiteral("d.mp3"));
    window.PushButton8_Click();
    EXPECT_FALSE(shell::FileExists(window.mColMP4Files.value(0)));
}

TEST_F(ResultsWindowTest, ClosingDeletesTheFilesKeepsSavedCopiesAndEndsTheProgramAtOnce) {
    fill({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
    Form2& window = form();
    const QString output = testenv::freshFolder(QStringLiteral("saved"));
    window.Text1->setText(output);
    window.PushButton6_Click();
    ASSERT_EQ(app.messages.texts(), QStringList{QStringLiteral("Done.")});
    const QStringList files = window.mColMP4Files;
    QFile::remove(files.at(0));
    window.show();
    mainWindow.hide();

    EXPECT_TRUE(window.close());
    EXPECT_TRUE(app.lifetime.ending());
    EXPECT_EQ(mainWindow.closes, 0);
    EXPECT_EQ(app.messages.shown.size(), 1u);
    for (const QString& file : files)
        EXPECT_FALSE(shell::FileExists(file)) << qPrintable(file);
    EXPECT_EQ(testenv::fileNames(output),
              (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
    EXPECT_TRUE(window.WindowsMediaPlayer1->player()->source().isEmpty());
}

TEST_F(ResultsWindowTest, SaveResultsHoldsTheFocusEachTimeTheWindowOpens) {
    Form2& window = form();
    const auto showAndFocus = [&] {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window) && testenv::waitUntil([&] {
                   return QApplication::focusWidget() == window.PushButton6;
               });
    };
    const auto pressSpace = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); };

    fill({QStringLiteral("a.mp3")});
    ASSERT_TRUE(showAndFocus());
    // The user tabs to "< Back" and leaves with Space.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window.PushButton8);
    pressSpace();
    ASSERT_FALSE(window.isVisible());

    // The next run's window opens on "Save Results": Space saves instead of discarding.
    fill({QStringLiteral("b.mp3")});
    ASSERT_TRUE(showAndFocus()) << "focus on "
                                << qPrintable(QApplication::focusWidget()
                                                  ? QApplication::focusWidget()->objectName()
                                                  : QStringLiteral("nothing"));
    const QString output = testenv::freshFolder(QStringLiteral("saved"));
    window.Text1->setText(output);
    pressSpace();
    EXPECT_EQ(app.messages.texts(), QStringList{QStringLiteral("Done.")});
    EXPECT_EQ(testenv::fileNames(output), QStringList{QStringLiteral("b.mp3")});
    EXPECT_TRUE(window.isVisible());
}
