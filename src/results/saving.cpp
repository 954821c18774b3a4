// The output folder and "Save Results" on the results window.
#include "results/file_copy.h"
#include "shell/error_report.h"
#include "shell/settings.h"
#include "ui/results_window.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// The longest file name the file systems in use take, in bytes.
constexpr qsizetype kLongestName = 255;

// `name` with " (n)" before its extension: "01 Intro.mp3" gives "01 Intro (2).mp3".
// Where the number would make the name too long, the part before it is shortened.
QString numberedName(const QString& name, int number) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString base = dot < 0 ? name : name.left(dot);
    const QString tail =
        QStringLiteral(" (%1)").arg(number) + (dot < 0 ? QString() : name.mid(dot));
    const qsizetype room = kLongestName - QFile::encodeName(tail).size();
    while (!base.isEmpty() && QFile::encodeName(base).size() > room)
        base.chop(base.size() > 1 && base.back().isLowSurrogate() ? 2 : 1);
    return base + tail;
}

// The name to save under: a file this save already wrote is never replaced, so a later
// result of the same name takes the next number free of them. Files that were in the
// folder before are replaced as always, which keeps saving again into one folder from
// piling up numbered copies.
QString freeName(const QString& name, const QSet<QString>& writtenBySave) {
    if (!writtenBySave.contains(name))
        return name;
    int number = 2;
    while (writtenBySave.contains(numberedName(name, number)))
        ++number;
    return numberedName(name, number);
}

} // namespace

void ResultsWindow::outputFolderChanged() {
    shell::runGuarded(context_.platform.messages, [this] {
        shell::saveSetting(context_.platform.settings, shell::kKeyOutputFolder,
                           outputFolderEdit->text());
    });
}

void ResultsWindow::pickOutputFolder() {
    shell::Trap trap(context_.platform.messages, QStringLiteral("Form2.PushButton7_Click"));
    const QString folder = trap.at(100, [this] {
        return context_.platform.dialogs.browseForFolder(QStringLiteral("Please select folder:"));
    });
    trap.reach(102);
    if (folder.isEmpty())
        return;
    trap.reach(104);
    if (!folder.endsWith(QLatin1Char('/')))
        trap.at(106, [&] { outputFolderEdit->setText(folder + QLatin1Char('/')); });
    else
        trap.at(108, [&] { outputFolderEdit->setText(folder); });
}

void ResultsWindow::saveResults() {
    platform::MessageBoxes& messages = context_.platform.messages;
    shell::Trap trap(messages, QStringLiteral("Form2.PushButton6_Click"));
    const QString folder = outputFolderEdit->text();
    // An empty text and the path of a file both count as a missing folder.
    if (!trap.at(106, [&] { return QFileInfo(folder).isDir(); })) {
        trap.at(108, [&] {
            messages.show(QStringLiteral("Output folder not exists."), QStringLiteral("Ondavell"),
                          platform::MsgIcon::Exclamation, platform::MsgButtons::Ok);
        });
        return;
    }
    trap.reach(110);
    QSet<QString> written;
    for (int row = 1; row <= resultsList->rowCount(); ++row) {
        const QString name = freeName(resultsList->rowText(row), written);
        const QString target = trap.at(127, [&] { return folder + QLatin1Char('/') + name; });
        // A converted file that is gone fails here like any other copy.
        trap.at(128, [&] {
            results::copyFileReplacing(convertedFiles.value(row - 1), target);
            written.insert(name);
        });
        trap.reach(130);
    }
    trap.at(132, [&] {
        messages.show(QStringLiteral("Done."), QStringLiteral("Ondavell"), platform::MsgIcon::None,
                      platform::MsgButtons::Ok);
    });
}
