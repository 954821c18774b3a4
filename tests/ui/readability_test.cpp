// The working windows for everyone: readable under a dark theme, and usable through a
// screen reader (every control the keyboard reaches has a name; a row chosen through
// the accessibility interface plays as a click does).

#include "results/results_fixture.h"
#include "support/fake_platform.h"
#include "support/media_player_of.h"
#include "ui/main_window.h"
#include "ui/results_window.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// An empty string comes back when Qt gives no accessible interface for the widget. Callers then
// see an unnamed control instead of dereferencing null.
QString accessibleText(QWidget* widget, QAccessible::Text kind) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(kind) : QString();
}

// Every control the Tab key reaches, from the first along the focus chain.
QList<QWidget*> tabStops(QWidget& window) {
    QList<QWidget*> stops;
    // The focus chain is circular, so the walk starts at the window's successor and stops on
    // coming back to the window. isVisibleTo judges each control as if the window were shown, so
    // this works on a window that was never shown.
    for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&window) && w->isEnabled())
            stops << w;
    return stops;
}

void expectEveryStopNamed(QWidget& window) {
    const QList<QWidget*> stops = tabStops(window);
    // Requiring at least six stops keeps an empty or broken focus chain from passing with nothing
    // checked. The ASSERT leaves this helper early on failure.
    ASSERT_GE(stops.size(), 6);
    for (QWidget* stop : stops) {
        const QString name = accessibleText(stop, QAccessible::Name);
        EXPECT_FALSE(name.trimmed().isEmpty()) << stop->objectName().toStdString();
        // Catches a control whose accessible name merely falls back to its object name, as the
        // streamed message puts it.
        EXPECT_NE(name, stop->objectName()) << "a role name is not a name";
    }
}

// The sRGB relative-luminance formula behind the WCAG contrast ratio: each channel in 0..1 is
// linearised, then weighted. White gives 1 per channel and so 1 in total; black gives 0.
double luminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The ratio runs from 1 (equal colours) to 21, for white on black: (1 + 0.05) / (0 + 0.05). max
// and min make the argument order irrelevant.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Light text on dark grounds in every role set here; any role not set keeps QPalette's default.
QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x24, 0x24, 0x24));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xf5, 0xf5, 0xf5));
    dark.setColor(QPalette::Base, QColor(0x1c, 0x1c, 0x1c));
    dark.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// Wherever a window or control paints a ground of its own instead of the theme's, its
// text colour for that ground must keep 4.5:1 against it.
void expectForcedGroundsReadable(QWidget& window, const QPalette& theme) {
    const QList<std::pair<QPalette::ColorRole, QPalette::ColorRole>> pairs = {
        {QPalette::Window, QPalette::WindowText},
        {QPalette::Button, QPalette::ButtonText},
        {QPalette::Base, QPalette::Text}};
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    // The window itself is checked too, since findChildren returns only its descendants.
    widgets.prepend(&window);
    int forced = 0;
    for (QWidget* widget : widgets) {
        for (const auto& [ground, text] : pairs) {
            const QColor colour = widget->palette().color(ground);
            // A ground equal to the theme's colour counts as inherited, and a fully transparent
            // one paints nothing, so only grounds a widget forces are held to 4.5:1.
            if (colour == theme.color(ground) || colour.alpha() == 0)
                continue;
            ++forced;
            EXPECT_GE(contrast(colour, widget->palette().color(text)), 4.5)
                << widget->metaObject()->className() << " " << widget->objectName().toStdString()
                << " ground role " << ground;
        }
    }
    // At least one forced ground must turn up, so the check cannot pass just by finding nothing to
    // measure.
    EXPECT_GT(forced, 0);
}

// What a control shows, measured on its pixels: its most common colour is the ground,
// the caption is what stands out most from it.
double shownContrast(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    QMap<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // Finds the most frequent pixel colour, starting from the map's first key. On a tie the
    // earlier key in QMap's ascending order stays.
    QRgb ground = counts.firstKey();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts[ground])
            ground = it.key();
    // Starts at 1.0, the ratio of a colour with itself, so a control of one flat colour reports 1
    // and fails the 4.5 bar.
    double most = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        most = std::max(most, contrast(QColor(ground), QColor(it.key())));
    return most;
}

// Inherits resultstest::ResultsWindowTest unchanged, giving these tests their own suite name on
// that fixture.
struct Readability : resultstest::ResultsWindowTest {};

} // namespace

TEST_F(Readability, UnderADarkThemeEveryCaptionKeepsItsContrast) {
    // The application palette is saved and put back at the end. The inner block destroys the main
    // window before that restore.
    const QPalette before = QApplication::palette();
    const QPalette dark = darkPalette();
    QApplication::setPalette(dark);
    {
        MainWindow main(app.context);
        main.load();
        main.show();
        form().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        expectForcedGroundsReadable(main, dark);
        expectForcedGroundsReadable(form(), dark);
        // A caption is set so the progress bar shows text whose pixels can be measured against its
        // ground.
        main.progressBar->setCaption(QStringLiteral("Please wait.. 3"));
        for (QWidget* control :
             QList<QWidget*>{main.startButton, main.addFilesButton, main.progressBar,
                             form().saveButton, form().backButton, form().browseButton})
            EXPECT_GE(shownContrast(control), 4.5) << control->objectName().toStdString();
        form().hide();
    }
    QApplication::setPalette(before);
}

TEST_F(Readability, AScreenReaderNamesEveryControlAndChoosesRowsAsAClickDoes) {
    MainWindow main(app.context);
    main.load();
    expectEveryStopNamed(main);
    EXPECT_EQ(accessibleText(main.sourceList, QAccessible::Name),
              QStringLiteral("FLAC files to convert"));
    // The list's accessible description must be its tooltip text.
    EXPECT_EQ(accessibleText(main.sourceList, QAccessible::Description),
              main.sourceList->toolTip());
    EXPECT_EQ(accessibleText(main.bitrateFrame, QAccessible::Name),
              QStringLiteral("Bitrate (kbps)"));
    EXPECT_EQ(accessibleText(main.progressBar, QAccessible::Name),
              QStringLiteral("Conversion progress"));
    // The busy count changes ten times a second: it is shown, not told.
    main.progressBar->setCaption(QStringLiteral("Please wait.. 7"));
    EXPECT_TRUE(accessibleText(main.progressBar, QAccessible::Description).isEmpty());

    // Two converted files fill the results window, so its list has rows to choose from and its
    // controls become tab stops.
    fill({QStringLiteral("one.mp3"), QStringLiteral("two.mp3")});
    expectEveryStopNamed(form());
    EXPECT_EQ(accessibleText(form().resultsList, QAccessible::Name),
              QStringLiteral("Converted files"));
    EXPECT_EQ(accessibleText(form().browseButton, QAccessible::Name),
              QStringLiteral("Choose output folder"));
    // The play button is found by object name inside the player. Its accessible name is checked
    // against the playback state below.
    auto* playPause = form().player->findChild<QToolButton*>(QStringLiteral("playPause"));
    ASSERT_TRUE(playPause);

    // Choosing the second row through the list's accessible table plays it.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form().resultsList);
    ASSERT_TRUE(list && list->tableInterface());
    // Selecting row 1 (the second row) through the accessibility table interface must act as a
    // click does: the player loads that file and the row's first column turns bold.
    ASSERT_TRUE(list->tableInterface()->selectRow(1));
    EXPECT_EQ(form().player->source(), files().at(1));
    EXPECT_TRUE(form().resultsList->topLevelItem(1)->font(0).bold());

    // The play button says what pressing it does.
    ASSERT_TRUE(testenv::waitUntil([&] {
        return mediaPlayerOf(form()).player()->playbackState() == QMediaPlayer::PlayingState;
    }));
    EXPECT_EQ(accessibleText(playPause, QAccessible::Name), QStringLiteral("Pause"));
    QTest::mouseClick(playPause, Qt::LeftButton);
    // After a real mouse click, waits for playback to leave the playing state; the name must then
    // read "Play".
    ASSERT_TRUE(testenv::waitUntil([&] {
        return mediaPlayerOf(form()).player()->playbackState() != QMediaPlayer::PlayingState;
    }));
    EXPECT_EQ(accessibleText(playPause, QAccessible::Name), QStringLiteral("Play"));
}
