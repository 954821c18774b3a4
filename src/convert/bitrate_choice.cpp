#include "convert/bitrate_choice.h"
#include "shell/error_report.h"
#include "shell/settings.h"
#include "ui/main_window.h"

#include <QSignalBlocker>

namespace convert {

const QStringList& bitrateEntries() {
    static const QStringList entries = {
        QStringLiteral("8 kbps"),   QStringLiteral("16 kbps"),  QStringLiteral("24 kbps"),
        QStringLiteral("32 kbps"),  QStringLiteral("40 kbps"),  QStringLiteral("48 kbps"),
        QStringLiteral("56 kbps"),  QStringLiteral("64 kbps"),  QStringLiteral("80 kbps"),
        QStringLiteral("96 kbps"),  QStringLiteral("112 kbps"), QStringLiteral("128 kbps"),
        QStringLiteral("144 kbps"), QStringLiteral("160 kbps"), QStringLiteral("192 kbps"),
        QStringLiteral("224 kbps"), QStringLiteral("256 kbps"), QStringLiteral("320 kbps")};
    return entries;
}

QString validBitrateOrDefault(const QString& stored) {
    return bitrateEntries().contains(stored) ? stored : kDefaultBitrate;
}

} // namespace convert

void MainWindow::fillBitrateList() {
    {
        // Filling must not pass through the first entry as a change of the choice.
        const QSignalBlocker quiet(bitrateBox);
        bitrateBox->addItems(convert::bitrateEntries());
        bitrateBox->setCurrentIndex(-1);
    }
    const QString stored =
        shell::readSetting(context_.platform.settings, shell::kKeyKbps, convert::kDefaultBitrate);
    bitrateBox->setCurrentIndex(bitrateBox->findText(convert::validBitrateOrDefault(stored)));
}

void MainWindow::bitrateChosen() {
    shell::runGuarded(context_.platform.messages, [this] {
        shell::saveSetting(context_.platform.settings, shell::kKeyKbps, bitrateBox->currentText());
    });
}

void MainWindow::bitrateTextChanged() {
    bitrateChosen();
}
