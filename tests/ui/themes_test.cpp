// Every caption and the player's icons, measured on the pixels each theme paints: the
// Fusion style light and dark and the Adwaita styles (light, dark, high contrast both
// ways). A style that is not installed is passed over, and said so. (The program itself
// is measured under these and the qt6ct and GTK platform themes by tests/e2e/themes.sh.)

#include "results/results_fixture.h"
#include "support/fake_platform.h"
#include "ui/main_window.h"
#include "ui/media_icons.h"
#include "ui/readable_colours.h"
#include "ui/splash_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using ui::captionContrast;

// Buttons, check boxes, labels and line edits alike.
template <class Widget> double textContrast(Widget* widget) {
    // The text is saved before the call; the lambda restores it when passed true and blanks it
    // when passed false, and captionContrast decides when to call it.
    const QString text = widget->text();
    return captionContrast(*widget, [&](bool on) { widget->setText(on ? text : QString()); });
}

double iconContrast(QToolButton* button) {
    // Same toggle as for text, but the icon is swapped for an empty QIcon.
    const QIcon icon = button->icon();
    return captionContrast(*button, [&](bool on) { button->setIcon(on ? icon : QIcon()); });
}

double titleContrast(QGroupBox* frame) {
    // The option is filled the way the group box fills it, so the style reports where it puts the
    // title; that label rectangle is passed to captionContrast as a third argument, which the
    // other helpers do not pass.
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = frame->title();
    option.textAlignment = frame->alignment();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect label =
        frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel);
    const QString title = frame->title();
    return captionContrast(
        *frame, [&](bool on) { frame->setTitle(on ? title : QString()); }, label);
}

double headerContrast(ui::ListView* list) {
    // Only the caption of column 0 is toggled, and the header widget, not the list, is what gets
    // measured.
    const QString caption = list->headerItem()->text(0);
    return captionContrast(*list->header(), [&](bool on) {
        list->headerItem()->setText(0, on ? caption : QString());
    });
}

double rowContrast(ui::ListView* list, int row) {
    // Rows are counted from 1 here, so row 1 is topLevelItem(0); the viewport is measured, where
    // the rows are drawn.
    QTreeWidgetItem* item = list->topLevelItem(row - 1);
    const QString text = item->text(0);
    return captionContrast(*list->viewport(),
                           [&](bool on) { item->setText(0, on ? text : QString()); });
}

double headerContrast(ui::SourceListView* list) {
    // The caption is read from the model's horizontal header, column 0, and put back through
    // setCaption.
    const QString caption = list->model()->headerData(0, Qt::Horizontal).toString();
    return captionContrast(*list->header(),
                           [&](bool on) { list->setCaption(on ? caption : QString()); });
}

// The list holds this one row, shown or taken away.
double onlyRowContrast(ui::SourceListView* list) {
    const QString text = list->rowText(1);
    return captionContrast(*list->viewport(), [&](bool on) {
        // Clearing every time keeps repeated toggles from piling up copies of the row.
        list->clearRows();
        if (on)
            list->appendRow(text);
    });
}

double progressContrast(ui::ProgressBar* bar, int value, const QString& caption) {
    // The value is set before measuring, so the caption is judged over the bar as it looks at 0
    // and at 100.
    bar->setValue(value);
    return captionContrast(*bar, [&](bool on) { bar->setCaption(on ? caption : QString()); });
}

double comboContrast(QComboBox* box) {
    const QString text = box->currentText();
    // The index is kept so the same item is blanked and restored even while its text is empty.
    const int index = box->currentIndex();
    return captionContrast(*box, [&](bool on) { box->setItemText(index, on ? text : QString()); });
}

// name labels the reports, style is the QStyleFactory key, and palette is computed from the style
// once it is created.
struct Theme {
    QString name;
    QString style;
    std::function<QPalette(const QStyle&)> palette;
};

// Fusion's usual dark palette, as dark desktop settings give it.
QPalette fusionDark() {
    // Button and window colours come from the constructor; the loop then overrides the text, base
    // and highlight roles.
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2b, 0x2b, 0x2b));
    const QColor light(0xf0, 0xf0, 0xf0);
    for (auto [role, colour] : {std::pair{QPalette::WindowText, light},
                                {QPalette::ButtonText, light},
                                {QPalette::Text, light},
                                {QPalette::Base, QColor(0x1e, 0x1e, 0x1e)},
                                {QPalette::Highlight, QColor(0x2a, 0x82, 0xda)},
                                {QPalette::HighlightedText, light}})
        dark.setColor(role, colour);
    return dark;
}

QList<Theme> themes() {
    // The light Fusion theme and every Adwaita theme use the style's own standard palette.
    const auto ownPalette = [](const QStyle& style) { return style.standardPalette(); };
    QList<Theme> all = {{QStringLiteral("Fusion light"), QStringLiteral("Fusion"), ownPalette},
                        {QStringLiteral("Fusion dark"), QStringLiteral("Fusion"),
                         [](const QStyle&) { return fusionDark(); }}};
    // Each Adwaita variant uses its name both as its label and as its style key.
    for (const char* adwaita :
         {"Adwaita", "Adwaita-Dark", "Adwaita-HighContrast", "Adwaita-HighContrastInverse"})
        all.append({QLatin1String(adwaita), QLatin1String(adwaita), ownPalette});
    return all;
}

struct Figures {
    // Both lowest values start at 100, above any contrast ratio, so the first measurement replaces
    // them.
    double lowestText = 100;
    double lowestIcon = 100;
    QStringList failures;
    void text(const char* what, double value) { note(what, value, 4.5, lowestText); }
    void icon(const char* what, double value) { note(what, value, 3.0, lowestIcon); }

  private:
    // The value counts toward the lowest even when it passes; e.g. text at 4.2 lowers lowestText
    // to 4.2 and adds the failure "main button 4.20".
    void note(const char* what, double value, double least, double& lowest) {
        lowest = std::min(lowest, value);
        if (value < least)
            failures << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(value, 0, 'f', 2);
    }
};

struct Themes : resultstest::ResultsWindowTest {
    Figures measure() {
        Figures seen;
        form_.reset();
        MainWindow main(app.context);
        main.load();
        // One row is appended so onlyRowContrast has row 1 to read and toggle.
        main.sourceList->appendRow(QStringLiteral("/music/one.flac"));
        // Read as the user reads it: in the window in front.
        main.show();
        main.activateWindow();
        // EXPECT rather than ASSERT, so a window that is slow to activate is reported but the
        // remaining captions are still measured.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
        for (QPushButton* button : {main.addFilesButton, main.addFolderButton, main.clearButton,
                                    main.samplesButton, main.startButton})
            seen.text("main button", textContrast(button));
        seen.text("KBPS", titleContrast(main.bitrateFrame));
        seen.text("bitrate", comboContrast(main.bitrateBox));
        seen.text("list header", headerContrast(main.sourceList));
        seen.text("list row", onlyRowContrast(main.sourceList));
        // The bar is measured both empty and full, each with its own caption, so the text is
        // judged over both parts of the bar.
        seen.text("progress at rest",
                  progressContrast(main.progressBar, 0, QStringLiteral("Progress Bar")));
        seen.text("progress full",
                  progressContrast(main.progressBar, 100, QStringLiteral("Please wait.. 3")));

        // The main window is hidden first, so the results form can become the active window.
        main.hide();
        // Two files give the results list rows 1 and 2, measured as the playing row and the other
        // row.
        fill({QStringLiteral("one.mp3"), QStringLiteral("two.mp3")});
        form().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form()));
        for (QPushButton* button : {form().saveButton, form().backButton, form().browseButton})
            seen.text("results button", textContrast(button));
        seen.text("output frame", titleContrast(form().outputFrame));
        seen.text("output folder", textContrast(form().outputFolderEdit));
        seen.text("results header", headerContrast(form().resultsList));
        seen.text("playing row", rowContrast(form().resultsList, 1));
        seen.text("other row", rowContrast(form().resultsList, 2));
        seen.text("times",
                  textContrast(form().player->findChild<QLabel*>(QStringLiteral("times"))));
        // The player's icons are held to the 3.0 threshold, while every caption above is held to
        // 4.5.
        for (const char* name : {"playPause", "stop"})
            seen.icon(name,
                      iconContrast(form().player->findChild<QToolButton*>(QLatin1String(name))));
        form().hide();

        // The splash window is measured last, after the results form is hidden, with its own wait
        // for activation.
        SplashWindow splash(app.context);
        splash.show();
        splash.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&splash));
        seen.text("splash check box", textContrast(splash.hideNextTime));
        return seen;
    }
};

} // namespace

TEST_F(Themes, EveryCaptionReadsAndThePlayerIconsShowUnderEachTheme) {
    // The starting style name and palette are kept so the application can be put back after the
    // loop.
    const QString startStyle = QApplication::style()->name();
    const QPalette startPalette = QApplication::palette();
    int measured = 0;
    for (const Theme& theme : themes()) {
        QStyle* style = QStyleFactory::create(theme.style);
        // QStyleFactory::create returns null for a key it does not know; that theme is reported as
        // skipped and not counted.
        if (!style) {
            std::cout << "[ SKIPPED  ] " << qPrintable(theme.name)
                      << ": the style is not installed (adwaita-qt6)" << std::endl;
            continue;
        }
        QApplication::setStyle(style);
        QApplication::setPalette(theme.palette(*style));
        const Figures seen = measure();
        ++measured;
        std::cout << qPrintable(theme.name) << ": lowest text " << seen.lowestText
                  << ", lowest icon " << seen.lowestIcon << std::endl;
        EXPECT_TRUE(seen.failures.isEmpty())
            << qPrintable(theme.name) << ": " << qPrintable(seen.failures.join(", "));
    }
    QApplication::setStyle(QStyleFactory::create(startStyle));
    QApplication::setPalette(startPalette);
    // The two Fusion themes are expected to be measured every time, whatever else is installed.
    EXPECT_GE(measured, 2) << "Fusion is always there";
}

namespace {

// A theme's play icon: a dark triangle in its large picture; at 16 px a faint one (as
// Adwaita's lose their marks small) or the same dark one.
class IconThemeStyle : public QProxyStyle {
  public:
    // The triangle is drawn in 16 units and scaled, so the 32 px pixmap holds the same shape at
    // twice the size. Only the 16 px one turns pale grey when faintWhenSmall is set.
    explicit IconThemeStyle(bool faintWhenSmall) : QProxyStyle(QStringLiteral("Fusion")) {
        for (int side : {16, 32}) {
            QPixmap pixmap(side, side);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.scale(side / 16.0, side / 16.0);
            painter.setPen(Qt::NoPen);
            painter.setBrush(side == 16 && faintWhenSmall ? QColor(0xd0, 0xd0, 0xd0) : Qt::black);
            painter.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(13, 8), QPointF(4, 14)}));
            painter.end();
            icon.addPixmap(pixmap);
        }
    }
    // Every standard pixmap request gets the same two-size icon.
    QIcon standardIcon(StandardPixmap, const QStyleOption*, const QWidget*) const override {
        return icon;
    }
    QIcon icon;
};

// The share of the icon's pixels, painted at the button's size on `ground`, that stand out
// at 3:1.
double shareSeen(const QToolButton& button, const QColor& ground) {
    // The icon is painted at the button's icon size over a filled ground; e.g. at 16 x 16 there
    // are 256 pixels, and 26 of them at 3:1 give about 0.10.
    QImage shown(button.iconSize(), QImage::Format_RGB32);
    shown.fill(ground);
    QPainter painter(&shown);
    button.icon().paint(&painter, shown.rect());
    painter.end();
    int seen = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            seen += ui::contrastRatio(shown.pixelColor(x, y), ground) >= 3.0;
    return double(seen) / (shown.width() * shown.height());
}

} // namespace

TEST(PlayerIcons, AThemesIconIsKeptOnlyWhereItIsSeenAtTheSizeTheButtonShows) {
    for (const bool faintWhenSmall : {true, false}) {
        IconThemeStyle style(faintWhenSmall);
        QWidget window;
        window.setStyle(&style);
        QPalette colours = window.palette();
        colours.setColor(QPalette::Window, Qt::white);
        colours.setColor(QPalette::Button, QColor(0xf6, 0xf5, 0xf4));
        colours.setColor(QPalette::WindowText, Qt::black);
        window.setPalette(colours);
        QToolButton button(&window);
        button.setStyle(&style);
        button.setIconSize(QSize(16, 16));
        button.setAutoRaise(true);
        ui::setMediaIcon(button, QStyle::SP_MediaPlay);
        // On the white ground, the theme's own icon is expected to be kept only when its 16 px
        // picture is dark.
        EXPECT_EQ(button.icon().cacheKey() == style.icon.cacheKey(), !faintWhenSmall);
        EXPECT_GE(shareSeen(button, Qt::white), 0.1) << "faint when small: " << faintWhenSmall;
        // On a dark ground a dark icon gives way to one drawn in the light text; the pale
        // one shows there.
        colours.setColor(QPalette::Window, QColor(0x24, 0x24, 0x24));
        colours.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
        colours.setColor(QPalette::WindowText, Qt::white);
        window.setPalette(colours);
        // On the dark ground the outcome is expected to reverse: only the pale small icon is kept.
        EXPECT_EQ(button.icon().cacheKey() == style.icon.cacheKey(), faintWhenSmall);
        EXPECT_GE(shareSeen(button, QColor(0x24, 0x24, 0x24)), 0.1);
    }
}
