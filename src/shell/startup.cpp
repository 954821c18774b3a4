#include "shell/startup.h"
#include "shell/skin.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace shell {

void centreWindow(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    QSize outer = window.frameGeometry().size();
    if (!window.isVisible() || outer.isEmpty())
        outer = window.size();
    const int left = area.x() + (area.width() - outer.width()) / 2;
    const int top = area.y() + (area.height() - outer.height()) / 2;
    window.move(left, top);
}

void paintButtonFace(QWidget& window) {
    const auto paint = [](QWidget* widget) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Button));
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    };
    paint(&window);
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (qobject_cast<QRadioButton*>(child) || qobject_cast<QCheckBox*>(child) ||
            qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child))
            paint(child);
    }
}

void applySkin(QWidget& window, SkinFramework& skin, const QString& appFolder) {
    const QString skinFile = appFolder + QStringLiteral("/x/o.cjs");
    if (!QFileInfo(skinFile).isFile())
        return;
    paintButtonFace(window);
    skin.loadSkin(skinFile, QString());
    skin.setApplyOptions(skin.applyOptions() | 1);
    skin.setAutoApplyNewWindows(true);
    skin.setAutoApplyNewThreads(true);
    skin.applyWindow(window);
}

void openHomePageByChance(platform::RandomSource& random, platform::Clock& clock,
                          platform::Shell& shell) {
    random.reseedFromTimeOfDay(clock.secondsSinceMidnight());
    const int n = static_cast<int>(std::floor(random.next() * 100.0)) + 1;
    if (n == 7)
        shell.openUrl(QUrl(kHomePage));
}

} // namespace shell
