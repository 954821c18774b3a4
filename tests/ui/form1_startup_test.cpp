/*
 * Checks MainWindow right after load(): its fixed size and control geometry at 96 dpi, its texts
 * and fonts, the bitrate list and its stored choice, the random home-page draw, and what a skin
 * file changes. Each test builds a fresh fakes::TestApp. Its fake settings, random source, shell
 * and message parts record what the window did to them, and the tests read those records
 * afterwards. startedWindow is the single way the tests build and load the window, so every check
 * sees the state load() leaves behind.
 */
#include "support/fake_platform.h"
#include "support/test_env.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// Constructs the window on the app's context and runs load(). Each test declares app before
// calling this, so the window is destroyed before the app it was built from.
std::unique_ptr<MainWindow> startedWindow(fakes::TestApp& app) {
    auto window = std::make_unique<MainWindow>(app.context);
    window->load();
    return window;
}

} // namespace

TEST(Form1Layout, ControlsSitWhereDesignedAt96Dpi) {
    fakes::TestApp app;
    auto window = startedWindow(app);
    // 536 x 331 is the client size at 96 dpi. Equal minimum and maximum sizes on the next line
    // mean the user cannot resize the window, which is why it offers no maximize button.
    EXPECT_EQ(window->size(), QSize(536, 331));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window->sourceList->geometry(), QRect(8, 8, 520, 121));
    EXPECT_EQ(window->addFilesButton->geometry(), QRect(8, 135, 256, 27));
    EXPECT_EQ(window->addFolderButton->geometry(), QRect(272, 135, 256, 27));
    EXPECT_EQ(window->clearButton->geometry().topLeft(), QPoint(8, 168));
    EXPECT_EQ(window->samplesButton->geometry().topLeft(), QPoint(272, 168));
    EXPECT_EQ(window->bitrateFrame->geometry(), QRect(8, 199, 520, 53));
    EXPECT_EQ(window->bitrateBox->geometry(), QRect(16, 20, 489, 23));
    EXPECT_EQ(window->startButton->geometry(), QRect(8, 260, 520, 27));
    EXPECT_EQ(window->progressBar->geometry(), QRect(8, 295, 520, 27));
    // A right edge below zero puts the focus holder entirely left of the client area, so it can
    // take the keyboard focus without ever being drawn.
    EXPECT_LT(window->focusHolder->geometry().right(), 0); // never visible
    EXPECT_EQ(window->addFilesButton->text(), QStringLiteral("Add FLAC File(s)"));
    EXPECT_EQ(window->addFolderButton->text(), QStringLiteral("Add All FLAC File(s) In Folder"));
    EXPECT_EQ(window->clearButton->text(), QStringLiteral("Clear List"));
    EXPECT_EQ(window->samplesButton->text(), QStringLiteral("Load Sample/Example Files"));
    EXPECT_EQ(window->startButton->text(), QStringLiteral("Start Converting"));
    EXPECT_EQ(window->bitrateFrame->title(), QStringLiteral("KBPS"));
    EXPECT_EQ(window->progressBar->text(), QStringLiteral("Progress Bar"));
    EXPECT_EQ(window->sourceList->model()->headerData(0, Qt::Horizontal),
              QStringLiteral("FLAC File(s)"));
    // 433 of the list's 520 pixels go to the file-name column.
    EXPECT_EQ(window->sourceList->columnWidth(0), 433);
    // Middle eliding keeps both the start and the end of a long path visible, such as the folder
    // and the file name.
    EXPECT_EQ(window->sourceList->textElideMode(), Qt::ElideMiddle) << "file names stay in sight";
    EXPECT_TRUE(
        window->sourceList->toolTip().startsWith(QStringLiteral("Drag and drop files here.")));
    EXPECT_EQ(window->addFilesButton->font().family(), QStringLiteral("Arial"));
    EXPECT_TRUE(window->addFilesButton->font().bold());
    // The buttons use bold 11.25-point Arial, while the window's own font stays at 9 points.
    EXPECT_DOUBLE_EQ(window->addFilesButton->font().pointSizeF(), 11.25);
    EXPECT_DOUBLE_EQ(window->font().pointSizeF(), 9.0);
}

TEST(Form1Startup, TitleIconAndStoredBitrate) {
    fakes::TestApp app;
    auto window = startedWindow(app);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ondavell"));
    EXPECT_FALSE(window->windowIcon().isNull());
    // 18 choices, from 8 kbps at index 0 to 320 kbps at index 17.
    EXPECT_EQ(window->bitrateBox->count(), 18);
    EXPECT_EQ(window->bitrateBox->itemText(0), QStringLiteral("8 kbps"));
    EXPECT_EQ(window->bitrateBox->itemText(17), QStringLiteral("320 kbps"));
    // A first start shows and stores the default, and stores nothing else on the way.
    EXPECT_EQ(window->bitrateBox->currentText(), QStringLiteral("128 kbps"));
    // writes lists every settings write in order, so a single entry proves the default is stored
    // once and nothing else is written during load.
    EXPECT_EQ(app.settings.writes, QStringList{QStringLiteral("kbps=128 kbps")});
    EXPECT_FALSE(window->bitrateBox->isEditable());
}

// The first block restores a valid stored value, and changing the selection writes the new text
// back at once. The loop covers stored values that are not in the list: an unknown rate, a number
// without its unit, and an empty string. Each one falls back to 128 kbps, and that default
// replaces the stored value.
TEST(Form1Startup, RestoresTheLastChoiceAndRefusesAStrangeOne) {
    {
        fakes::TestApp app;
        app.settings.values[QStringLiteral("kbps")] = QStringLiteral("320 kbps");
        auto window = startedWindow(app);
        EXPECT_EQ(window->bitrateBox->currentText(), QStringLiteral("320 kbps"));
        window->bitrateBox->setCurrentIndex(
            window->bitrateBox->findText(QStringLiteral("192 kbps")));
        EXPECT_EQ(app.settings.values[QStringLiteral("kbps")], QStringLiteral("192 kbps"));
    }
    for (const QString& stored : {QStringLiteral("999 kbps"), QStringLiteral("128"), QString()}) {
        fakes::TestApp app;
        app.settings.values[QStringLiteral("kbps")] = stored;
        auto window = startedWindow(app);
        EXPECT_EQ(window->bitrateBox->currentText(), QStringLiteral("128 kbps"))
            << stored.toStdString();
        EXPECT_EQ(app.settings.values[QStringLiteral("kbps")], QStringLiteral("128 kbps"));
    }
}

TEST(Form1Startup, OnlyADrawOfSevenOpensTheHomePageOncePerStart) {
    const struct {
        double draw;
        bool opens;
    } cases[] = {{0.06, true}, {0.0699, true}, {0.07, false}, {0.0599, false}, {0.99, false}};
    for (const auto& example : cases) {
        fakes::TestApp app;
        app.random.draws = {example.draw};
        auto window = startedWindow(app);
        EXPECT_EQ(app.shell.opened.size(), example.opens ? 1u : 0u) << example.draw;
        // Whatever the draw, each start reseeds once, takes exactly one draw and shows no message.
        EXPECT_EQ(app.random.reseeds, 1);
        EXPECT_EQ(app.random.drawsTaken, 1);
        EXPECT_TRUE(app.messages.shown.empty());
    }
}

TEST(Form1Startup, WithoutSkinFileNothingIsSkinnedAndTheWindowsStayWhite) {
    fakes::TestApp app;
    auto window = startedWindow(app);
    EXPECT_TRUE(window->skin.styleSheet().isEmpty());
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(window->bitrateFrame->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_FALSE(window->pointer().hasCustomImage()); // no cursor file either
}

TEST(Form1Startup, WithSkinFileBackgroundsTurnButtonFaceAndTheSkinIsApplied) {
    fakes::TestApp app;
    // The file is written at x/o.cjs under the app folder before load(), so load() finds it. The
    // colour in its style sheet is what the last check looks for.
    QDir().mkpath(app.context.appFolder + QStringLiteral("/x"));
    testenv::writeFile(app.context.appFolder + QStringLiteral("/x/o.cjs"),
                       "QPushButton { color: #123456; }");
    auto window = startedWindow(app);
    const QColor face = window->palette().color(QPalette::Button);
    EXPECT_EQ(window->palette().color(QPalette::Window), face);
    EXPECT_EQ(window->bitrateFrame->palette().color(QPalette::Window), face);
    // Bit 1 of the skin's apply options is expected to be set once a skin file is present.
    EXPECT_EQ(window->skin.applyOptions() & 1, 1);
    EXPECT_TRUE(window->styleSheet().contains(QStringLiteral("#123456")));
}
