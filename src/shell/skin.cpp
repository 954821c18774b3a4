/*
 * Keeps a loaded skin as a style sheet and records every call as a line of text in calls().
 * loadSkin must come before applyWindow, which sets the sheet only when the lowest bit of the
 * apply options is on.
 */
#include "shell/skin.h"

#include <QFile>
#include <QStringDecoder>
#include <QWidget>

namespace shell {

bool looksLikeStyleSheet(const QByteArray& content) {
    if (content.isEmpty() || content.contains('\0'))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(content);
    if (decoder.hasError())
        return false;
    return text.contains(QLatin1Char('{')) && text.contains(QLatin1Char('}'));
}

void SkinFramework::loadSkin(const QString& path, const QString& iniSection) {
    calls_ << QStringLiteral("LoadSkin(%1,%2)").arg(path, iniSection);
    // Cleared first, so a file that fails to open or is not a style sheet leaves no earlier skin
    // to apply.
    styleSheet_.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.read(1 << 20);
    if (looksLikeStyleSheet(content))
        styleSheet_ = QString::fromUtf8(content);
}

void SkinFramework::setApplyOptions(int mask) {
    calls_ << QStringLiteral("ApplyOptions=%1").arg(mask);
    applyOptions_ = mask;
}

void SkinFramework::setAutoApplyNewWindows(bool on) {
    calls_ << QStringLiteral("AutoApplyNewWindows=%1").arg(on);
    autoApplyNewWindows_ = on;
}

void SkinFramework::setAutoApplyNewThreads(bool on) {
    calls_ << QStringLiteral("AutoApplyNewThreads=%1").arg(on);
    autoApplyNewThreads_ = on;
}

void SkinFramework::applyWindow(QWidget& window) {
    calls_ << QStringLiteral("ApplyWindow(%1)").arg(window.objectName());
    // Mask 3 applies the sheet; mask 2 does not.
    if ((applyOptions_ & 1) && !styleSheet_.isEmpty())
        window.setStyleSheet(styleSheet_);
}

} // namespace shell
