#pragma once
// The Qt implementations of the platform interfaces that need the desktop: message
// boxes, file dialogs and the opener, and the whole platform the program runs on.

#include "platform/platform.h"
#include "platform/module_notifications.h"
#include "platform/qt_system.h"

#include <QString>
#include <memory>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace platform {

class QtMessageBoxes : public MessageBoxes {
  public:
    MsgAnswer show(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons,
                   const QString& details = {}) override;
};

// A message box as the program shows it: the designed text, title, icon and buttons,
// wide enough for its title, buttons without stand-in icons; `details`, when given,
// behind the details button.
std::unique_ptr<QMessageBox> makeMessageBox(const QString& text, const QString& title, MsgIcon icon,
                                            MsgButtons buttons, const QString& details = {});

// The multi-select open dialog as the program shows it (Qt's own, not a native one).
std::unique_ptr<QFileDialog> makeOpenFilesDialog(QWidget* owner, const QString& title,
                                                 const QString& filter);

class QtFileDialogs : public FileDialogs {
  public:
    QStringList openFiles(const QString& title, const QString& filter,
                          const QString& startFolder) override;
    QString browseForFolder(const QString& prompt, const QString& startFolder) override;
};

// The desktop's opener for folders and web pages.
class QtShell : public Shell {
  public:
    bool openUrl(const QUrl& url) override;
};

// Owns one of each Qt implementation and hands them out as a Platform.
class QtPlatform {
  public:
    // `appFolder` holds the modules the platform loads when first needed.
    explicit QtPlatform(const QString& appFolder) : notifications_(appFolder) {}
    Platform platform();

  private:
    QtMessageBoxes messages_;
    QtFileDialogs dialogs_;
    QtShell shell_;
    QtSettingsBackend settings_;
    StdRandomSource random_;
    SystemClock clock_;
    QtProcessStarter processes_;
    ModuleNotifications notifications_;
};

} // namespace platform
