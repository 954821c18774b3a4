#include "platform/qt_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>

namespace platform {

namespace {
QString visibleLineBreaks(QString text) {
    // The text keeps its exact characters; only the display turns CR LF and lone CR
    // into line breaks a label shows.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QMessageBox::Icon toQtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const QString& text, const QString& title, MsgIcon icon,
                                            MsgButtons buttons, const QString& details) {
    auto box = std::make_unique<QMessageBox>(toQtIcon(icon), title, visibleLineBreaks(text),
                                             QMessageBox::NoButton, QApplication::activeWindow());
    box->setTextFormat(Qt::PlainText);
    if (buttons == MsgButtons::YesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
    } else {
        // Named, or the box leaves Return to the button first in the desktop's order,
        // which under GNOME's is "Show Details...".
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
    }
    if (!details.isEmpty())
        box->setDetailedText(details);
    // Without an icon theme the style draws stand-in icons on the buttons; plain
    // captions read better.
    for (QAbstractButton* button : box->buttons())
        button->setIcon(QIcon());
    // A short text would make the box narrower than its own title. Room for the title,
    // plus about what a title bar spends on its icon and buttons.
    const int titleWidth = box->fontMetrics().horizontalAdvance(title) + 160;
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

MsgAnswer QtMessageBoxes::show(const QString& text, const QString& title, MsgIcon icon,
                               MsgButtons buttons, const QString& details) {
    const auto box = makeMessageBox(text, title, icon, buttons, details);
    const int answer = box->exec();
    if (buttons == MsgButtons::YesNo)
        return answer == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
    return MsgAnswer::Ok;
}

std::unique_ptr<QFileDialog> makeOpenFilesDialog(QWidget* owner, const QString& title,
                                                 const QString& filter) {
    auto dialog = std::make_unique<QFileDialog>(owner, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(filter);
    return dialog;
}

QStringList QtFileDialogs::openFiles(const QString& title, const QString& filter,
                                     const QString& startFolder) {
    const auto dialog = makeOpenFilesDialog(QApplication::activeWindow(), title, filter);
    if (!startFolder.isEmpty())
        dialog->setDirectory(startFolder);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles();
}

QString QtFileDialogs::browseForFolder(const QString& prompt, const QString& startFolder) {
    QString folder = QFileDialog::getExistingDirectory(
        QApplication::activeWindow(), prompt, startFolder,
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

Platform QtPlatform::platform() {
    return Platform{messages_, dialogs_, shell_,     settings_,
                    random_,   clock_,   processes_, notifications_};
}

bool QtShell::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace platform
