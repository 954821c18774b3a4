/*
 * These tests cover the start-up splash window: which picture in the app folder's Splash folder it
 * shows, the size and layout of the window built around that picture, whether the ShowAgain
 * setting lets it appear, and how long its pause lasts. showSplash queues a zero-delay timer
 * before starting the pause, so the timer fires from inside the pause's event loop while the
 * window is on screen, and records what it sees into a SplashSeen. Time comes from the fixture's
 * fake clock, whose nowMs the tests read afterwards to tell whether a pause ran. JumpingClock
 * swaps in a clock with scripted jumps to check that a pause still ends.
 */
#include "support/fake_platform.h"
#include "support/test_env.h"
#include "test_pictures.h"
#include "ui/design.h"
#include "ui/main_window.h"
#include "ui/splash_window.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QString appWithSplashFolder() {
    const QString app = testenv::makeAppFolder({.tools = false});
    QDir().mkpath(app + QStringLiteral("/Splash"));
    return app;
}

QString splashFile(const QString& app, const QString& name) {
    return app + QStringLiteral("/Splash/") + name;
}

// Waits, events going on, until `over` holds.
void waitFor(const bool& over) {
    // Waits for up to sixty seconds while events keep running, which is what lets timers and the
    // splash's pause move on.
    EXPECT_TRUE(testenv::waitUntil([&over] { return over; }, std::chrono::seconds(60)));
}

// Runs the pause and waits for its end.
void pauseToEnd(SplashWindow& splash, double seconds) {
    bool over = false;
    splash.pause(seconds, [&over] { over = true; });
    waitFor(over);
}

// What the splash looked like while it was on screen.
struct SplashSeen {
    bool shown = false;
    QString title;
    QRect geometry;
    QRect image;
    QSize picture;
    QRect check;
    QColor checkFill; // at the box's right end, past its caption
    QRect lines[4];
};

// Runs SplashShow and looks at the window from inside its pause.
SplashSeen showSplash(SplashWindow& splash, std::function<void()> duringPause = {}) {
    SplashSeen seen;
    // Queued before showForPause, so it first runs inside the pause; if the splash never became
    // visible it records nothing and shown stays false.
    QTimer::singleShot(0, &splash, [&] {
        if (!splash.isVisible())
            return;
        seen.shown = true;
        seen.title = splash.windowTitle();
        seen.geometry = splash.frameGeometry();
        seen.image = splash.pictureLabel->geometry();
        seen.picture = splash.pictureLabel->pixmap().size();
        seen.check = splash.hideNextTime->geometry();
        const QImage box = splash.hideNextTime->grab().toImage();
        // The pixel is taken two in from the right edge at mid-height, past the caption, so it
        // samples the box's own fill.
        seen.checkFill = box.pixelColor(box.width() - 2, box.height() / 2);
        const QFrame* lines[] = {splash.leftLine, splash.topLine, splash.rightLine,
                                 splash.bottomLine};
        for (int i = 0; i < 4; ++i)
            seen.lines[i] = lines[i]->geometry();
        if (duringPause)
            duringPause();
    });
    bool over = false;
    splash.showForPause([&over] { over = true; });
    waitFor(over);
    // Runs the events still queued once the pause has ended, so the window's hiding has taken
    // effect before the caller looks.
    QCoreApplication::processEvents();
    return seen;
}

class SplashTest : public ::testing::Test {
  protected:
    // Each read of the fake clock is stepped 100 ms, so pauses end in a handful of reads with no
    // real waiting.
    SplashTest() : app(appWithSplashFolder()) { app.clock.stepPerReadMs = 100; }
    fakes::TestApp app;
};

TEST_F(SplashTest, PictureGivesTheDesignedWindowCheckBoxAndFrame) {
    ASSERT_TRUE(testpics::writePicture(splashFile(app.context.appFolder, "logo.png"), 240, 160));
    SplashWindow splash(app.context);
    const SplashSeen seen = showSplash(splash);

    ASSERT_TRUE(seen.shown);
    EXPECT_FALSE(splash.isVisible()) << "hidden after the pause";
    EXPECT_EQ(seen.title, QStringLiteral("Ondavell"));
    // The band below the picture is 300 twips high. The window is the picture's height plus that
    // band, and the picture label fills the whole window.
    const int band = ui::twips(300);
    const int fullHeight = 160 + band;
    EXPECT_EQ(seen.geometry.size(), QSize(240, fullHeight));
    EXPECT_EQ(seen.image, QRect(0, 0, 240, fullHeight));
    EXPECT_EQ(seen.picture, QSize(240, 160));
    EXPECT_EQ(seen.check.left(), ui::twips(120));
    EXPECT_EQ(seen.check.height(), ui::twips(375));
    EXPECT_EQ(seen.check.top(), fullHeight - ui::twips(375) - ui::twips(20));
    EXPECT_EQ(seen.checkFill, QColor(Qt::white));
    EXPECT_EQ(seen.lines[0], QRect(0, 0, 1, fullHeight));
    EXPECT_EQ(seen.lines[1], QRect(0, 0, 240, 1));
    EXPECT_EQ(seen.lines[2], QRect(240 - ui::twips(10), 0, 1, fullHeight));
    EXPECT_EQ(seen.lines[3], QRect(0, fullHeight - ui::twips(10), 240, 1));
    // At 96 dpi the file's own figure of 15 twips a pixel gives a band of 300/15 = 20, so the
    // height is 160 + 20 = 180. The box is 375/15 = 25 high and sits 20/15 rounded to 1 above the
    // bottom, so its top is 180 - 25 - 1 = 154.
    if (QGuiApplication::primaryScreen()->logicalDotsPerInchY() == 96.0) {
        // 15 twips a pixel: a band of 20, the box 25 high ending 1 above the bottom.
        EXPECT_EQ(fullHeight, 180);
        EXPECT_EQ(seen.check.top(), 154);
    }
    const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
    // Allows two pixels of rounding between the window's centre and the primary screen's centre.
    EXPECT_LE((seen.geometry.center() - screenCentre).manhattanLength(), 2);
}

TEST_F(SplashTest, OnlyTheFirstFileByNameIsShown) {
    const QString app_ = app.context.appFolder;
    ASSERT_TRUE(testpics::writePicture(splashFile(app_, "Logo 10.png"), 200, 100));
    ASSERT_TRUE(testpics::writePicture(splashFile(app_, "logo 9.bmp"), 300, 150));
    // Sorting by name in natural order with case ignored puts "logo 9" ahead of 10, 11, 12, 20, 30
    // and 100, so the 300 by 150 picture must win.
    ASSERT_TRUE(testpics::writePicture(splashFile(app_, "Logo 11.jpg"), 250, 120));
    for (const char* name : {"LOGO 12.png", "logo 20.png", "Logo 100.png", "logo 30.png"})
        ASSERT_TRUE(testpics::writePicture(splashFile(app_, name), 120, 80));
    // None of these may be taken: hidden, a folder, a device, a FIFO.
    ASSERT_TRUE(testpics::writePicture(splashFile(app_, ".hidden.png"), 111, 111));
    // These four names sort ahead of every "logo" name (a dot, a digit or "a" comes before "l"),
    // so each would be chosen if it were not skipped as hidden, a folder, a link to a device, or a
    // FIFO.
    QDir().mkpath(splashFile(app_, "a folder.png"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), splashFile(app_, "0 zero.png")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(splashFile(app_, "1 pipe.png")).constData(), 0600), 0);

    SplashWindow splash(app.context);
    const SplashSeen seen = showSplash(splash);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.picture, QSize(300, 150)) << "natural order, letter case ignored";
}

// The picture is read by the one reader its first bytes name, or else its name's suffix.
TEST_F(SplashTest, APictureIsReadAsItsBytesSayThenAsItsNameSays) {
    const QString app_ = app.context.appFolder;
    const QString made = testenv::freshFolder(QStringLiteral("pictures"));
    struct Case {
        const char* written; // the format it is written in, by this name
        const char* shownAs; // the name it has in the Splash folder
        QSize picture;       // an invalid size: no splash
    };
    // The first two cases carry the wrong suffix for their content, and the fourth has none, so
    // only the leading bytes can find the reader. The last case holds text under a picture name
    // and must show no splash.
    const Case cases[] = {{"picture.png", "logo.jpg", QSize(210, 90)},
                          {"picture.jpg", "logo.png", QSize(230, 70)},
                          {"picture.ppm", "logo.ppm", QSize(190, 60)},
                          {"picture.bmp", "logo", QSize(170, 50)},
                          {"", "logo.png", QSize()}};
    for (const Case& one : cases) {
        // The folder is emptied before each case, so only that case's one file is there to be
        // chosen.
        QDir(app_ + QStringLiteral("/Splash")).removeRecursively();
        QDir().mkpath(app_ + QStringLiteral("/Splash"));
        const QString target = splashFile(app_, QLatin1String(one.shownAs));
        // A default QSize is invalid, and that marks the case where no picture is written.
        if (one.picture.isValid()) {
            const QString source = made + QLatin1Char('/') + QLatin1String(one.written);
            ASSERT_TRUE(testpics::writePicture(source, one.picture.width(), one.picture.height()))
                << one.written;
            ASSERT_TRUE(QFile::rename(source, target));
        } else {
            testenv::writeFile(target, "not a picture at all");
        }
        SplashWindow splash(app.context);
        const SplashSeen seen = showSplash(splash);
        EXPECT_EQ(seen.shown, one.picture.isValid()) << one.shownAs;
        if (seen.shown) {
            EXPECT_EQ(seen.picture, one.picture) << one.written << " as " << one.shownAs;
        }
    }
}

TEST_F(SplashTest, NoSplashWithoutAListedPicture) {
    const QString app_ = app.context.appFolder;
    SplashWindow splash(app.context);
    EXPECT_FALSE(showSplash(splash).shown) << "empty folder";

    testpics::writePicture(splashFile(app_, ".hidden.png"), 50, 50);
    QDir().mkpath(splashFile(app_, "sub"));
    testpics::writePicture(splashFile(app_, "sub/inner.png"), 50, 50);
    EXPECT_FALSE(showSplash(splash).shown) << "only a hidden file and a folder";

    testenv::writeFile(splashFile(app_, "notes.png"), "not a picture at all");
    EXPECT_FALSE(showSplash(splash).shown) << "unreadable picture";
    // Checked after all three failed attempts on the same window: none of them may have started a
    // pause.
    EXPECT_EQ(app.clock.nowMs, 0) << "no pause without a splash";

    // An app folder with no Splash folder at all also shows nothing.
    fakes::TestApp noFolder(testenv::makeAppFolder({.tools = false}));
    SplashWindow withoutFolder(noFolder.context);
    EXPECT_FALSE(showSplash(withoutFolder).shown);
}

TEST_F(SplashTest, ShowAgainDecidesOnceWhetherTheSplashShows) {
    testpics::writePicture(splashFile(app.context.appFolder, "logo.png"), 80, 60);
    // Going by the cases, a value that reads as a nonzero integer (spaces around it allowed,
    // negatives too) hides the splash. Absent, empty, "0" or non-numeric text lets it show.
    const struct {
        const char* stored;
        bool shown;
    } cases[] = {{nullptr, true}, {"0", true}, {"1", false}, {" 2 ", false},
                 {"-1", false},   {"", true},  {"yes", true}};
    for (const auto& each : cases) {
        app.settings.values.clear();
        if (each.stored)
            app.settings.values[QStringLiteral("ShowAgain")] = QString::fromUtf8(each.stored);
        app.clock.nowMs = 0;
        SplashWindow splash(app.context);
        EXPECT_EQ(showSplash(splash).shown, each.shown) << (each.stored ? each.stored : "(absent)");
        if (!each.shown) {
            EXPECT_EQ(app.clock.nowMs, 0) << "switched off: no delay";
        }
        // Deciding from the setting is read-only: the fake settings must record no write in any
        // case.
        EXPECT_TRUE(app.settings.writes.isEmpty()) << "showing writes nothing";
    }
}

TEST_F(SplashTest, TickingDuringThePauseStoresAtOnceAndTheSplashStays) {
    testpics::writePicture(splashFile(app.context.appFolder, "logo.png"), 300, 200);
    SplashWindow splash(app.context);
    QStringList storedAtClick;
    bool stillShown = false;
    // Runs from inside the pause: the first click stores "1" at once and the second stores "0".
    // The third leaves "1" in place while the splash stays on screen.
    showSplash(splash, [&] {
        splash.hideNextTime->click();
        storedAtClick << app.settings.values[QStringLiteral("ShowAgain")];
        splash.hideNextTime->click();
        storedAtClick << app.settings.values[QStringLiteral("ShowAgain")];
        splash.hideNextTime->click();
        stillShown = splash.isVisible();
    });
    EXPECT_EQ(storedAtClick, QStringList({QStringLiteral("1"), QStringLiteral("0")}));
    EXPECT_EQ(app.settings.values[QStringLiteral("ShowAgain")], QStringLiteral("1"));
    EXPECT_TRUE(stillShown);
    // The clicks do not cut the pause short: at least 400 ms of fake time passed before the window
    // hid.
    EXPECT_GE(app.clock.nowMs, 400) << "the pause ran to its end";
    EXPECT_FALSE(splash.isVisible());
}

TEST_F(SplashTest, PauseLastsItsTimeOnTheMonotonicClock) {
    SplashWindow splash(app.context);
    // With 50 ms a read, the 400 to 500 ms window allows at most two reads past the pause's end.
    app.clock.stepPerReadMs = 50;
    pauseToEnd(splash, 0.4);
    EXPECT_GE(app.clock.nowMs, 400);
    EXPECT_LE(app.clock.nowMs, 500);
}

TEST_F(SplashTest, NormalStartPausesFourSeconds) {
    testpics::writePicture(splashFile(app.context.appFolder, "logo.png"), 80, 60);
    app.context.shortSplashPause = false;
    SplashWindow splash(app.context);
    ASSERT_TRUE(showSplash(splash).shown);
    // Without the short-pause flag the splash pauses four seconds. The 200 ms slack is two of the
    // fixture's 100 ms clock steps.
    EXPECT_GE(app.clock.nowMs, 4000);
    EXPECT_LE(app.clock.nowMs, 4200);
}

// A clock that jumps by scripted amounts, then walks on in steps of 100 ms.
class JumpingClock : public platform::Clock {
  public:
    explicit JumpingClock(std::vector<qint64> jumps) : jumps_(std::move(jumps)) {}
    qint64 monotonicMs() override {
        ++reads;
        // The first reads add the scripted jumps in turn; every read after them adds 100 ms. Time
        // starts at 1,000,000 ms.
        now_ += reads <= int(jumps_.size()) ? jumps_[reads - 1] : 100;
        return now_;
    }
    // A fixed value a tenth of a second short of a full day.
    double secondsSinceMidnight() override { return 86399.9; }
    int reads = 0;

  private:
    std::vector<qint64> jumps_;
    qint64 now_ = 1'000'000;
};

TEST_F(SplashTest, PauseEndsWhenTheClockJumps) {
    // The cases are a jump forward of a day, a jump back of an hour, and a jump back of fifteen
    // minutes between ordinary steps, each after an opening read that adds nothing.
    for (const std::vector<qint64>& jumps :
         {std::vector<qint64>{0, 24LL * 3600 * 1000}, std::vector<qint64>{0, -3600 * 1000},
          std::vector<qint64>{0, 100, -900'000, 100}}) {
        JumpingClock clock(jumps);
        // The same fakes as the fixture's context, except that the jumping clock takes the place
        // of the fixture's clock.
        shell::AppContext context{platform::Platform{app.messages, app.dialogs, app.shell,
                                                     app.settings, app.random, clock, app.processes,
                                                     app.notifications},
                                  app.context.appFolder, app.lifetime, true};
        SplashWindow splash(context);
        pauseToEnd(splash, 0.4);
        // A 0.4 s pause takes about four 100 ms steps. Waiting out a forward day, or for the clock
        // to win back the time it lost, would need far more than twelve reads.
        EXPECT_LE(clock.reads, 12) << "jumps of " << jumps[1];
    }
}

TEST_F(SplashTest, MainWindowStaysHiddenWhileTheSplashShows) {
    testpics::writePicture(splashFile(app.context.appFolder, "logo.png"), 120, 90);
    MainWindow form(app.context);
    bool splashSeen = false;
    // Both flags start opposite to what is expected, so the test fails if the queued timer never
    // runs during the splash.
    bool mainSeen = true;
    // Queued before load starts the splash, so it fires inside the splash's pause and sees both
    // windows as they stand then.
    QTimer::singleShot(0, &form, [&] {
        splashSeen = form.splash() && form.splash()->isVisible();
        mainSeen = form.isVisible();
    });
    bool loaded = false;
    form.load([&loaded] { loaded = true; });
    waitFor(loaded);
    EXPECT_TRUE(splashSeen);
    EXPECT_FALSE(mainSeen);
    EXPECT_FALSE(form.splash()->isVisible());
    // The source list's header is filled in only once loading has gone on past the splash.
    EXPECT_EQ(form.sourceList->model()->headerData(0, Qt::Horizontal),
              QStringLiteral("FLAC File(s)"))
        << "start-up goes on after the splash";
}

} // namespace
