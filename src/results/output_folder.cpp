#include "results/output_folder.h"
#include "shell/path_helpers.h"
#include "shell/settings.h"

#include <QFileInfo>

namespace results {

OutputFolder::OutputFolder(platform::SettingsBackend& settings, platform::FileDialogs& dialogs)
    : settings_(settings), dialogs_(dialogs) {}

QString OutputFolder::stored() const {
    return shell::readSetting(settings_, shell::kKeyOutputFolder, shell::desktopFolder());
}

void OutputFolder::store(const QString& text) {
    shell::saveSetting(settings_, shell::kKeyOutputFolder, text);
}

QString OutputFolder::pick(const QString& shownText) {
    // A text that names no folder leaves the start to the desktop.
    const QString start = QFileInfo(shownText).isDir() ? shownText : QString();
    const QString folder = dialogs_.browseForFolder(QStringLiteral("Please select folder:"), start);
    // The root comes back with its '/' already.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace results
