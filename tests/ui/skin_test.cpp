/*
 * These tests cover the optional skin read from x/o.cjs in the app folder; appWithSkin builds an
 * app folder holding given bytes at that path. With no file, or a folder in its place, the windows
 * stay white with no style sheet. Style-sheet content is applied as the window's sheet, and
 * repainted windows and frames take their button-face colour as their ground. Other content still
 * sets up the component but applies no sheet. RecordingSkin logs each framework call with the
 * window's state at that moment, which pins the order ui::applySkin follows.
 */
#include "shell/startup.h"
#include "support/fake_platform.h"
#include "support/test_env.h"
#include "ui/main_window.h"
#include "ui/skin.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

QString appWithSkin(const QByteArray& content) {
    const QString app = testenv::makeAppFolder({.tools = false});
    QDir().mkpath(app + QStringLiteral("/x"));
    testenv::writeFile(app + QStringLiteral("/x/o.cjs"), content);
    return app;
}

QColor background(const QWidget* widget) {
    return widget->palette().color(QPalette::Window);
}
QColor buttonFace(const QWidget* widget) {
    return widget->palette().color(QPalette::Button);
}

// The sheet colours only push-button text, so matching it exactly shows the file's bytes were
// applied unchanged as the window's style sheet.
const QByteArray kStyleSheet = "QPushButton { color: rgb(10, 20, 30); }\n";

TEST(Skin, AbsentSkinLeavesWhiteAndNeverCallsTheComponent) {
    // Both cases, no file at all and a folder standing at the skin's path, must behave as if there
    // were no skin.
    for (bool folderInstead : {false, true}) {
        const QString app = testenv::makeAppFolder({.tools = false});
        if (folderInstead)
            QDir().mkpath(app + QStringLiteral("/x/o.cjs"));
        fakes::TestApp test(app);
        MainWindow form(test.context);
        form.load();
        EXPECT_EQ(background(&form), QColor(Qt::white));
        EXPECT_EQ(background(form.bitrateFrame), QColor(Qt::white));
        EXPECT_TRUE(form.styleSheet().isEmpty());
    }
}

TEST(Skin, StyleSheetSkinTurnsButtonFaceAndIsApplied) {
    fakes::TestApp test(appWithSkin(kStyleSheet));
    MainWindow form(test.context);
    form.load();
    // The lowest bit of the component's apply options is set once a skin file of any kind was
    // found.
    EXPECT_EQ(form.skin.applyOptions() & 1, 1);
    EXPECT_EQ(form.styleSheet(), QString::fromUtf8(kStyleSheet));
    EXPECT_NE(background(&form), QColor(Qt::white));
    // With a skin, each repainted window and frame takes its button-face colour as its ground, so
    // the two palette roles match.
    EXPECT_EQ(background(&form), buttonFace(&form));
    EXPECT_EQ(background(form.bitrateFrame), buttonFace(form.bitrateFrame));
    EXPECT_EQ(form.addFilesButton->palette().color(QPalette::Button), QColor(Qt::white))
        << "push buttons are not among the repainted kinds";
}

TEST(Skin, OtherSkinContentStillTurnsButtonFaceButIsNotApplied) {
    // The length is passed explicitly because the literal holds a NUL byte, and building from a
    // bare char pointer would stop there; the content is something other than a style sheet.
    fakes::TestApp test(appWithSkin(QByteArray("CJS\0\x01\x02{binary}", 15)));
    MainWindow form(test.context);
    form.load();
    EXPECT_EQ(form.skin.applyOptions() & 1, 1) << "the component was still set up";
    EXPECT_TRUE(form.styleSheet().isEmpty());
    EXPECT_EQ(background(form.bitrateFrame), buttonFace(form.bitrateFrame));
}

// Notes each call with what the window looked like at that moment.
class RecordingSkin : public ui::SkinFramework {
  public:
    explicit RecordingSkin(QWidget& window) : window_(window) {}
    // The face flag logs 1 or 0 for whether the window's ground already equals its button face at
    // load time, then the real load goes on.
    void loadSkin(const QString& path, const QString& section) override {
        log << QStringLiteral("load %1 [%2] face=%3")
                   .arg(QFileInfo(path).fileName(), section)
                   .arg(background(&window_) == buttonFace(&window_));
        SkinFramework::loadSkin(path, section);
    }
    int applyOptions() const override {
        log << QStringLiteral("read options");
        // A fixed 6 is reported so the write that follows shows what applySkin adds: 7 is 6 with
        // its lowest bit set.
        return 6;
    }
    void setApplyOptions(int mask) override { log << QStringLiteral("write options %1").arg(mask); }
    // Each of these overrides only records its call and arguments; none forwards to the real
    // framework.
    void setAutoApplyNewWindows(bool on) override { log << QStringLiteral("option A %1").arg(on); }
    void setAutoApplyNewThreads(bool on) override { log << QStringLiteral("option B %1").arg(on); }
    void applyWindow(QWidget& window) override {
        log << QStringLiteral("apply %1").arg(window.objectName());
    }
    // Mutable so that the const applyOptions can still append to the log.
    mutable QStringList log;

  private:
    QWidget& window_;
};

TEST(Skin, ComponentGetsItsCallsInOrderAfterTheBackgroundsChange) {
    fakes::TestApp test(appWithSkin(kStyleSheet));
    MainWindow form(test.context);
    RecordingSkin skin(form);
    // The expected log pins the order: load first, with the backgrounds already turned (face=1),
    // then read and write the options, set both auto-apply switches on, and finally apply to the
    // window named mainWindow.
    ui::applySkin(form, skin, test.context.appFolder);
    EXPECT_EQ(skin.log,
              QStringList({QStringLiteral("load o.cjs [] face=1"), QStringLiteral("read options"),
                           QStringLiteral("write options 7"), QStringLiteral("option A 1"),
                           QStringLiteral("option B 1"), QStringLiteral("apply mainWindow")}));

    // Without the skin file the component hears nothing at all.
    fakes::TestApp plain(testenv::makeAppFolder({.tools = false}));
    MainWindow plainForm(plain.context);
    RecordingSkin unused(plainForm);
    // An app folder made without the skin file must leave the recorder's log empty, so applySkin
    // makes no call on the component.
    ui::applySkin(plainForm, unused, plain.context.appFolder);
    EXPECT_TRUE(unused.log.isEmpty());
}

} // namespace
