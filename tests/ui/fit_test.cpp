// Every window on a screen too small for it (large scaling on a small screen): its frame
// stays within the free area, title bar and all, and the Tab key brings every control into
// sight; where the designed size fits, the window keeps it. The suite runs this on its
// usual screen and again at twice the scale on a 1280 x 1024 screen.

#include "results/results_fixture.h"
#include "test_pictures.h"
#include "ui/design.h"
#include "ui/main_window.h"
#include "ui/splash_window.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QRect freeArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

void expectOnScreen(QWidget& window) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(freeArea().contains(window.frameGeometry()))
        << window.objectName().toStdString() << " frame " << window.frameGeometry().width() << "x"
        << window.frameGeometry().height() << " at " << window.frameGeometry().y();
}

// Each control Tab stops at lies within the window's client area while it has the focus;
// a control the design puts outside the window on purpose (the focus holder) excepted.
void expectEveryStopInSight(QWidget& window) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSet<QWidget*> seen;
    for (int presses = 0; presses < 40; ++presses) {
        ASSERT_TRUE(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        if (seen.contains(focused))
            break;
        seen << focused;
        const QRect designed = focused->geometry();
        const bool placedOutside =
            focused->parentWidget() && !focused->parentWidget()->rect().intersects(designed);
        const QRect shown(focused->mapTo(&window, QPoint(0, 0)), focused->size());
        if (!placedOutside) {
            EXPECT_TRUE(window.rect().contains(shown))
                << focused->objectName().toStdString() << " at " << shown.y() << " of "
                << window.height();
        }
    }
    EXPECT_GE(seen.size(), 6);
}

void expectDesignedSizeWhereItFits(QWidget& window, QSize designed) {
    const QSize frame = window.frameGeometry().size() - window.size();
    if (freeArea().width() >= designed.width() + frame.width() &&
        freeArea().height() >= designed.height() + frame.height())
        EXPECT_EQ(window.size(), designed) << window.objectName().toStdString();
    else
        EXPECT_LT(window.height(), designed.height());
}

// The top of the list (its header and first rows) lies within the window's client area.
void expectListInSight(QWidget& window, QWidget& list, const char* when) {
    const QRect top(list.mapTo(&window, QPoint(0, 0)), QSize(list.width(), 60));
    EXPECT_TRUE(window.rect().contains(top)) << when << ": the list's top at " << top.y();
}

void expectFits(QWidget& window, QSize designed) {
    expectOnScreen(window);
    expectDesignedSizeWhereItFits(window, designed);
    expectEveryStopInSight(window);
    window.hide();
}

struct Fit : resultstest::ResultsWindowTest {};

} // namespace

TEST_F(Fit, EveryWindowKeepsItsFrameOnScreenAndEveryControlWithinReach) {
    MainWindow main(app.context);
    main.load();
    main.show();
    expectFits(main, QSize(ui::twips(8040), ui::twips(4965)));

    // The results open at their top, the list and the row playing in sight, with the focus
    // on "Save Results" below, and stay there once a box over them has closed.
    fill({QStringLiteral("one.mp3"), QStringLiteral("two.mp3")});
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    EXPECT_EQ(QApplication::focusWidget(), form().saveButton);
    expectListInSight(form(), *form().resultsList, "opened");
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Ondavell"),
                    QStringLiteral("Failed to convert"), QMessageBox::Ok, &form());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    QTest::keyClick(&box, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    expectListInSight(form(), *form().resultsList, "after a box");
    expectFits(form(), QSize(ui::twips(8040), ui::twips(9465)));
    form().show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    expectListInSight(form(), *form().resultsList, "opened again");

    // A splash picture larger than any screen here is shown smaller, whole.
    const QString appFolder = testenv::makeAppFolder({.tools = false});
    QDir().mkpath(appFolder + QStringLiteral("/Splash"));
    ASSERT_TRUE(testpics::writePicture(appFolder + QStringLiteral("/Splash/big.png"), 2400, 1800));
    fakes::TestApp withSplash(appFolder);
    withSplash.clock.stepPerReadMs = 100;
    SplashWindow splash(withSplash.context);
    bool checked = false;
    QTimer::singleShot(0, &splash, [&] {
        expectOnScreen(splash);
        const QSize picture = splash.pictureLabel->pixmap().size();
        EXPECT_NEAR(picture.width() * 3.0 / picture.height(), 4.0, 0.05) << "its shape kept";
        checked = true;
    });
    bool over = false;
    splash.showForPause([&over] { over = true; });
    ASSERT_TRUE(testenv::waitUntil([&] { return over; }, std::chrono::seconds(60)));
    EXPECT_TRUE(checked);
}
