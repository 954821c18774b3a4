#pragma once
// The Qt implementations of the platform interfaces, used by the program.

#include "platform/platform.h"

#include <QString>
#include <memory>
#include <random>

class QFileDialog;

namespace platform {

class QtMessageBoxes : public MessageBoxes {
  public:
    MsgAnswer show(QWidget* owner, const QString& text, const QString& title, MsgIcon icon,
                   MsgButtons buttons) override;
};

// The multi-select open dialog as the program shows it (Qt's own, not a native one).
std::unique_ptr<QFileDialog> makeOpenFilesDialog(QWidget* owner, const QString& title,
                                                 const QString& filter);

// The name text of a multi-file selection (absolute paths, in the dialog's order).
QString composeNameText(const QStringList& files);

class QtFileDialogs : public FileDialogs {
  public:
    QString openFiles(QWidget* owner, const QString& title, const QString& filter) override;
    QString browseForFolder(QWidget* owner, const QString& prompt) override;
};

class QtShell : public Shell {
  public:
    bool openUrl(const QUrl& url) override;
};

// INI file in the user's config folder; every write is synced to disk at once.
class QtSettingsBackend : public SettingsBackend {
  public:
    // An empty path means the per-user location ($XDG_CONFIG_HOME/<app>.ini).
    explicit QtSettingsBackend(QString iniPath = {});
    std::optional<QString> read(const QString& app, const QString& section,
                                const QString& key) override;
    void write(const QString& app, const QString& section, const QString& key,
               const QString& value) override;

  private:
    QString fileFor(const QString& app) const;
    QString iniPath_;
};

class StdRandomSource : public RandomSource {
  public:
    StdRandomSource();
    void reseedFromTimeOfDay(double secondsSinceMidnight) override;
    double next() override;

  private:
    std::mt19937_64 engine_;
};

class SystemClock : public Clock {
  public:
    qint64 monotonicMs() override;
    double secondsSinceMidnight() override;
};

// Tools get a parent-death signal, so none outlives the program.
class QtProcessStarter : public ProcessStarter {
  public:
    StartResult start(const QString& program, const QStringList& arguments) override;
};

// Owns one of each Qt implementation and hands them out as a Platform.
class QtPlatform {
  public:
    Platform platform();

  private:
    QtMessageBoxes messages_;
    QtFileDialogs dialogs_;
    QtShell shell_;
    QtSettingsBackend settings_;
    StdRandomSource random_;
    SystemClock clock_;
    QtProcessStarter processes_;
};

} // namespace platform
