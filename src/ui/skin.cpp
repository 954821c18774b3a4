#include "ui/skin.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStringDecoder>
#include <QWidget>

namespace ui {

bool looksLikeStyleSheet(const QByteArray& content) {
    if (content.isEmpty() || content.contains('\0'))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(content);
    if (decoder.hasError())
        return false;
    return text.contains(QLatin1Char('{')) && text.contains(QLatin1Char('}'));
}

// A style sheet has no sections; the section name is accepted as the component takes it.
void SkinFramework::loadSkin(const QString& path, const QString& /*iniSection*/) {
    styleSheet_.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.read(1 << 20);
    if (looksLikeStyleSheet(content))
        styleSheet_ = QString::fromUtf8(content);
}

void SkinFramework::setApplyOptions(int mask) {
    applyOptions_ = mask;
}

void SkinFramework::setAutoApplyNewWindows(bool on) {
    autoApplyNewWindows_ = on;
}

void SkinFramework::setAutoApplyNewThreads(bool on) {
    autoApplyNewThreads_ = on;
}

void SkinFramework::applyWindow(QWidget& window) {
    if ((applyOptions_ & 1) && !styleSheet_.isEmpty())
        window.setStyleSheet(styleSheet_);
}

void paintButtonFace(QWidget& window) {
    const auto paint = [](QWidget* widget) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Button));
        // The theme's text colour for that face comes with it: the window's own text
        // colour may have been chosen for white.
        palette.setColor(QPalette::WindowText, palette.color(QPalette::ButtonText));
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    };
    paint(&window);
    for (QWidget* child : window.findChildren<QWidget*>()) {
        // A control with a style sheet of its own keeps its own ground and text.
        if (!child->styleSheet().isEmpty())
            continue;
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

} // namespace ui
