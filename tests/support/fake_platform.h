#pragma once
// Scripted fakes of the platform: they record what the program asked for and answer
// from a script, so no test blocks on a dialog or opens a browser.

#include "platform/platform.h"
#include "platform/qt_system.h"
#include "shell/app_context.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace fakes {

struct ShownMessage {
    QString text;
    QString title;
    platform::MsgIcon icon;
    platform::MsgButtons buttons;
    QString details;
};

class Messages : public platform::MessageBoxes {
  public:
    platform::MsgAnswer show(const QString& text, const QString& title, platform::MsgIcon icon,
                             platform::MsgButtons buttons, const QString& details = {}) override;
    std::vector<ShownMessage> shown;
    // Answers for Yes/No questions, in order; "No" once they run out.
    std::deque<platform::MsgAnswer> answers;
    // Runs while a message is "on screen", as a user acting meanwhile would.
    std::function<void(const ShownMessage&)> whileShown;
    QStringList texts() const;
};

class Dialogs : public platform::FileDialogs {
  public:
    QStringList openFiles(const QString& title, const QString& filter,
                          const QString& startFolder) override;
    QString browseForFolder(const QString& prompt, const QString& startFolder) override;
    std::deque<QStringList> fileAnswers; // nothing (cancel) once they run out
    std::deque<QString> folderAnswers;   // "" (cancel) once they run out
    QStringList titles;
    QStringList filters;
    QStringList prompts;
    QStringList fileDialogStarts;   // the start folder of each file dialog, in order
    QStringList folderPickerStarts; // the start folder of each folder picker, in order
};

class Shell : public platform::Shell {
  public:
    bool openUrl(const QUrl& url) override;
    std::vector<QUrl> opened;
};

class Settings : public platform::SettingsBackend {
  public:
    std::optional<QString> read(const QString& app, const QString& section,
                                const QString& key) override;
    void write(const QString& app, const QString& section, const QString& key,
               const QString& value) override;
    // Values by key within "Brastovel" / "Ondavell".
    std::map<QString, QString> values;
    QStringList writes; // "key=value", in order
};

class Random : public platform::RandomSource {
  public:
    void reseedFromTimeOfDay(double secondsSinceMidnight) override;
    double next() override;
    std::deque<double> draws; // scripted; 0.5 once they run out
    int reseeds = 0;
    int drawsTaken = 0;
};

class Clock : public platform::Clock {
  public:
    qint64 monotonicMs() override;
    double secondsSinceMidnight() override;
    qint64 nowMs = 0;
    qint64 stepPerReadMs = 0; // the clock moves on by this much at every read
    double timeOfDay = 3600.0;
};

struct Notification {
    QString summary;
    QString body;
};

class Notifications : public platform::DesktopNotifications {
  public:
    void notify(const QString& summary, const QString& body) override {
        shown.push_back({summary, body});
    }
    std::vector<Notification> shown;
};

// Everything a window needs, with the fakes in place and the real process starter.
struct TestApp {
    explicit TestApp(QString appFolder = {});
    Messages messages;
    Dialogs dialogs;
    Shell shell;
    Settings settings;
    Random random;
    Clock clock;
    platform::QtProcessStarter processes;
    Notifications notifications;
    shell::Lifetime lifetime;
    shell::AppContext context;
};

} // namespace fakes
