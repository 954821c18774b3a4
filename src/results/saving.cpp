// The output folder and "Save Results" on the results window.
#include "results/file_copy.h"
#include "shell/error_report.h"
#include "shell/settings.h"
#include "ui/form2.h"

#include <QFileInfo>

void Form2::Text1_Change() {
    shell::runGuarded(context_.platform.messages, this, [this] {
        shell::SaveSetting(context_.platform.settings, shell::kKeyOutputFolder, Text1->text());
    });
}

void Form2::PushButton7_Click() {
    shell::Trap trap(context_.platform.messages, this, QStringLiteral("Form2.PushButton7_Click"));
    const QString folder = trap.at(100, [this] {
        return context_.platform.dialogs.browseForFolder(this,
                                                         QStringLiteral("Please select folder:"));
    });
    trap.reach(102);
    if (folder.isEmpty())
        return;
    trap.reach(104);
    if (!folder.endsWith(QLatin1Char('/')))
        trap.at(106, [&] { Text1->setText(folder + QLatin1Char('/')); });
    else
        trap.at(108, [&] { Text1->setText(folder); });
}

void Form2::PushButton6_Click() {
    platform::MessageBoxes& messages = context_.platform.messages;
    shell::Trap trap(messages, this, QStringLiteral("Form2.PushButton6_Click"));
    const QString folder = Text1->text();
    // An empty text and the path of a file both count as a missing folder.
    if (!trap.at(106, [&] { return QFileInfo(folder).isDir(); })) {
        trap.at(108, [&] {
            messages.show(this, QStringLiteral("Output folder not exists."),
                          QStringLiteral("Ondavell"), platform::MsgIcon::Exclamation,
                          platform::MsgButtons::Ok);
        });
        return;
    }
    trap.reach(110);
    for (int row = 1; row <= ListView1->rowCount(); ++row) {
        const QString name = ListView1->rowText(row);
        const QString target = trap.at(127, [&] { return folder + QLatin1Char('/') + name; });
        // A converted file that is gone fails here like any other copy.
        trap.at(128, [&] { results::copyFileReplacing(mColMP4Files.value(row - 1), target); });
        trap.reach(130);
    }
    trap.at(132, [&] {
        messages.show(this, QStringLiteral("Done."), QStringLiteral("Ondavell"),
                      platform::MsgIcon::None, platform::MsgButtons::Ok);
    });
}
