/*
 * Checks which mouse cursor MainWindow and ResultsWindow show as the pointer moves over their
 * controls. moveOnto sends real mouse moves through the window handle. The tests then read the
 * window's pointer() value together with the cursor shape on the widget under the mouse. In these
 * checks 99 goes with the hand over buttons, 0 with the arrow, and 11 with the wait cursor, which
 * no hover may replace. appWithHand writes a 32 x 32 hand cursor file with hotspot kHotspot, and
 * showsHand recognises that cursor by its bitmap shape, hotspot and size. The MainWindowPointer
 * fixture builds, loads and shows the form; its subclass gives it a folder without the cursor
 * file.
 */
#include "support/fake_platform.h"
#include "support/test_env.h"
#include "test_pictures.h"
#include "ui/main_window.h"
#include "ui/media_player.h"
#include "ui/results_window.h"

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Written into the test cursor file and compared by showsHand, so both always see the same
// hotspot.
const QPoint kHotspot(10, 1);
using Widgets = std::vector<QWidget*>;

// The write's result is not checked here. Tests that rely on the hand assert hasCustomImage() or
// showsHand instead.
QString appWithHand() {
    const QString app = testenv::makeAppFolder({.tools = false});
    testpics::writeCursorFile(app + QStringLiteral("/HAND-M.CUR"), testpics::handImage(), kHotspot);
    return app;
}

// Moves the mouse as the window system would, onto `target` at `at` (its centre by default).
void moveOnto(QWidget* target, QPoint at = {}) {
    QWidget* window = target->window();
    // The default {} is a null point, so it means the centre. This also means the point (0, 0)
    // itself can never be requested.
    const QPoint local = at.isNull() ? target->rect().center() : at;
    // The point is mapped into window coordinates because the move is sent to the window handle,
    // not to the widget.
    QTest::mouseMove(window->windowHandle(), target->mapTo(window, local));
}

bool showsHand(const QWidget* widget) {
    const QCursor shown = widget->cursor();
    return shown.shape() == Qt::BitmapCursor && shown.hotSpot() == kHotspot &&
           shown.pixmap().size() == QSize(32, 32);
}

Qt::CursorShape shapeOf(const QWidget* widget) {
    return widget->cursor().shape();
}

class MainWindowPointer : public ::testing::Test {
  protected:
    // The default argument runs at each construction, so every test gets a fresh folder. app must
    // stay declared above form: members are initialised in declaration order, and form is built
    // from app.context.
    explicit MainWindowPointer(QString appFolder = appWithHand())
        : app(std::move(appFolder)), form(app.context) {
        form.load();
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // A point 2 pixels in from the left edge at half the height, where no control sits. For a
    // 331-pixel-high form that is (2, 165).
    QPoint background() const { return QPoint(2, form.height() / 2); }

    fakes::TestApp app;
    MainWindow form;
};

TEST(CursorFile, ReadsTheImageAndHotspot) {
    const QString folder = testenv::freshFolder();
    const QString file = folder + QStringLiteral("/HAND-M.CUR");
    ASSERT_TRUE(testpics::writeCursorFile(file, testpics::handImage(), QPoint(7, 3)));
    const std::optional<QCursor> hand = loadCursorFile(file);
    ASSERT_TRUE(hand.has_value());
    EXPECT_EQ(hand->hotSpot(), QPoint(7, 3));
    const QImage shown = hand->pixmap().toImage();
    EXPECT_EQ(shown.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(shown.pixel(0, 31)), 0) << "masked corner stays transparent";
    EXPECT_EQ(shown.pixel(11, 8) & 0xFFFFFF, 0xFFFFFFu) << "the finger is white";

    testenv::writeFile(folder + QStringLiteral("/broken.cur"), "not a cursor");
    EXPECT_FALSE(loadCursorFile(folder + QStringLiteral("/broken.cur")).has_value());
    EXPECT_FALSE(loadCursorFile(folder + QStringLiteral("/missing.cur")).has_value());
    // A FIFO at the name is passed over at once, not waited on for a writer.
    const QString fifo = folder + QStringLiteral("/fifo.cur");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(loadCursorFile(fifo).has_value());
}

TEST_F(MainWindowPointer, HandOverEveryButtonArrowOverBackgroundListsAndFrame) {
    ASSERT_TRUE(form.pointer().hasCustomImage());
    for (QWidget* button : Widgets{form.addFilesButton, form.startButton, form.addFolderButton,
                                   form.clearButton, form.samplesButton}) {
        // Each round starts over the list, which resets the value to 0, so the 99 that follows can
        // only come from the button.
        moveOnto(form.sourceList->viewport());
        ASSERT_EQ(form.pointer().value(), 0);
        moveOnto(button);
        EXPECT_EQ(form.pointer().value(), 99) << button->objectName().toStdString();
        EXPECT_TRUE(showsHand(button)) << button->objectName().toStdString();
        moveOnto(button, QPoint(3, 3)); // further moves on the button keep the hand
        EXPECT_EQ(form.pointer().value(), 99);
    }
    moveOnto(&form, background());
    EXPECT_EQ(form.pointer().value(), 0);
    EXPECT_EQ(shapeOf(&form), Qt::ArrowCursor);

    // The frame is hit 3 pixels above its bottom edge at mid-width, inside the frame but below the
    // bitrate box.
    const std::pair<QWidget*, QPoint> plainParts[] = {
        {form.sourceList->viewport(), {}},
        {form.sourceList->header(), {}},
        {form.bitrateFrame,
         QPoint(form.bitrateFrame->width() / 2, form.bitrateFrame->height() - 3)}};
    for (const auto& [part, at] : plainParts) {
        // Starting from the hand each time shows that it is the part itself that resets the value
        // to 0.
        moveOnto(form.startButton);
        ASSERT_EQ(form.pointer().value(), 99);
        moveOnto(part, at);
        EXPECT_EQ(form.pointer().value(), 0) << part->objectName().toStdString();
        EXPECT_EQ(shapeOf(part), Qt::ArrowCursor);
    }
}

// The bitrate box and progress bar never change the value. Reached from the start button they keep
// 99 and the hand; reached from the background they keep 0 and the arrow.
TEST_F(MainWindowPointer, ControlsWithoutARuleKeepTheLastSetting) {
    for (QWidget* quiet : Widgets{form.bitrateBox, form.progressBar}) {
        moveOnto(form.startButton);
        moveOnto(quiet);
        EXPECT_EQ(form.pointer().value(), 99) << quiet->objectName().toStdString();
        EXPECT_TRUE(showsHand(quiet)) << quiet->objectName().toStdString();
        moveOnto(quiet, QPoint(4, 4));
        EXPECT_EQ(form.pointer().value(), 99);
    }
    moveOnto(&form, background());
    moveOnto(form.bitrateBox);
    EXPECT_EQ(form.pointer().value(), 0);
    EXPECT_EQ(shapeOf(form.bitrateBox), Qt::ArrowCursor);
}

TEST_F(MainWindowPointer, BusyIsNeverOverriddenByHovering) {
    moveOnto(form.addFilesButton);
    // 11 shows the wait cursor, and none of the hovers below changes either the value or the
    // shape.
    form.pointer().set(11);
    EXPECT_EQ(shapeOf(form.addFilesButton), Qt::WaitCursor);
    for (QWidget* part : Widgets{form.addFolderButton, form.sourceList->viewport(),
                                 form.bitrateFrame, form.bitrateBox}) {
        moveOnto(part);
        EXPECT_EQ(form.pointer().value(), 11);
        EXPECT_EQ(shapeOf(part), Qt::WaitCursor) << part->objectName().toStdString();
    }
    moveOnto(&form, background());
    EXPECT_EQ(form.pointer().value(), 11);
    // A control that sets a cursor of its own during the run is covered as well.
    form.sourceList->viewport()->setCursor(Qt::PointingHandCursor);
    moveOnto(form.sourceList->viewport());
    EXPECT_EQ(shapeOf(form.sourceList->viewport()), Qt::WaitCursor);

    // Returning to 0 brings back the widget's own cursor, and the next move over a button sets 99
    // again.
    form.pointer().set(0);
    EXPECT_EQ(shapeOf(form.sourceList->viewport()), Qt::PointingHandCursor)
        << "its own cursor comes back after the run";
    moveOnto(form.addFilesButton);
    EXPECT_EQ(form.pointer().value(), 99);
}

TEST_F(MainWindowPointer, SyntheticEventsOverAChildDoNotCountForTheParent) {
    moveOnto(form.startButton);
    ASSERT_EQ(form.pointer().value(), 99);
    // A move the button ignored reaches the window at a point over the button.
    const QPoint overButton = form.startButton->geometry().center();
    // Sent straight to the form at a point over the start button. A real move over the background
    // would reset the value to 0, but this one must not.
    QMouseEvent move(QEvent::MouseMove, overButton, form.mapToGlobal(overButton), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &move);
    EXPECT_EQ(form.pointer().value(), 99);
    // Entering the frame straight onto the bitrate list is not a move over the frame.
    const QPoint overCombo = form.bitrateBox->geometry().center();
    QEnterEvent enter(overCombo, form.bitrateFrame->mapToGlobal(overCombo),
                      form.bitrateFrame->mapToGlobal(overCombo));
    QCoreApplication::sendEvent(form.bitrateFrame, &enter);
    EXPECT_EQ(form.pointer().value(), 99);
    QEnterEvent enterButton(QPoint(2, 2), form.clearButton->mapToGlobal(QPoint(2, 2)),
                            form.clearButton->mapToGlobal(QPoint(2, 2)));
    // The value is reset to 0 first, so the 99 that follows proves the button's own enter event
    // sets the hand.
    form.pointer().set(0);
    QCoreApplication::sendEvent(form.clearButton, &enterButton);
    EXPECT_EQ(form.pointer().value(), 99);
}

class MainWindowWithoutCursorFile : public MainWindowPointer {
  protected:
    // The same setup, but the folder has no HAND-M.CUR.
    MainWindowWithoutCursorFile() : MainWindowPointer(testenv::makeAppFolder({.tools = false})) {}
};

TEST_F(MainWindowWithoutCursorFile, ButtonsShowTheArrow) {
    EXPECT_FALSE(form.pointer().hasCustomImage());
    moveOnto(form.samplesButton);
    EXPECT_EQ(form.pointer().value(), 99);
    // Without the file the value still becomes 99, but the button shows the arrow.
    EXPECT_EQ(shapeOf(form.samplesButton), Qt::ArrowCursor);
}

TEST(ResultsWindowPointer, HandOverButtonsAndBusyCoversTheTextBox) {
    fakes::TestApp app(appWithHand());
    QWidget mainWindow;
    ResultsWindow results(app.context, mainWindow);
    // This window is never loaded, so the cursor file is handed to its pointer directly.
    results.pointer().loadCustomImage(app.context.appFolder + QStringLiteral("/HAND-M.CUR"));
    results.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&results));

    for (QWidget* button : Widgets{results.saveButton, results.browseButton, results.backButton}) {
        moveOnto(results.resultsList->viewport());
        moveOnto(button);
        EXPECT_EQ(results.pointer().value(), 99) << button->objectName().toStdString();
        EXPECT_TRUE(showsHand(button));
    }
    // Straight from "..." onto the folder box and the player: the setting stays.
    moveOnto(results.outputFolderEdit);
    EXPECT_EQ(results.pointer().value(), 99);
    EXPECT_EQ(shapeOf(results.outputFolderEdit), Qt::IBeamCursor)
        << "the text box keeps its own cursor";
    moveOnto(results.player);
    EXPECT_EQ(results.pointer().value(), 99);
    moveOnto(results.outputFrame,
             QPoint(results.outputFrame->width() / 2, results.outputFrame->height() - 3));
    // The bottom of the output frame resets the value to 0, just as the bitrate frame does in the
    // main window.
    EXPECT_EQ(results.pointer().value(), 0);

    // While busy, the wait cursor covers even the text box, and hovering a button keeps the value
    // at 11. Going back to 0 restores the text box's I-beam and the player's arrow.
    results.pointer().set(11);
    moveOnto(results.outputFolderEdit);
    EXPECT_EQ(shapeOf(results.outputFolderEdit), Qt::WaitCursor);
    moveOnto(results.saveButton);
    EXPECT_EQ(results.pointer().value(), 11);
    results.pointer().set(0);
    EXPECT_EQ(shapeOf(results.outputFolderEdit), Qt::IBeamCursor);
    EXPECT_EQ(shapeOf(results.player), Qt::ArrowCursor);
}

} // namespace
