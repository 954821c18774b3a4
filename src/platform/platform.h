#pragma once
// Small interfaces for everything the windows ask of the desktop: message boxes,
// dialogs, shell requests, the settings backend, randomness, the clock and
// starting programs. The program gets the Qt implementations (qt_platform.h);
// tests hand in scripted fakes, so no test ever blocks on a modal dialog.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QObject;

namespace platform {

enum class MsgIcon { None, Exclamation, Question, Information, Critical };
enum class MsgButtons { Ok, YesNo };
enum class MsgAnswer { Ok, Yes, No };

class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    // Modal message box over the active window; returns when the user has answered.
    // `details`, when not empty, is offered behind the box's details button.
    virtual MsgAnswer show(const QString& text, const QString& title, MsgIcon icon,
                           MsgButtons buttons, const QString& details = {}) = 0;
    // The error report: `report` is its whole text as a window shows it, `description`
    // the failure alone, for a place with no room for the rest (a terminal's line).
    virtual void showErrorReport(const QString& report, const QString& /*description*/,
                                 const QString& details) {
        show(report, QStringLiteral("Application Error"), MsgIcon::Exclamation, MsgButtons::Ok,
             details);
    }
};

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // Multi-select open dialog showing `startFolder` ("" leaves the choice to the
    // desktop): the picked files' full paths in the order picked; empty on cancel.
    virtual QStringList openFiles(const QString& title, const QString& filter,
                                  const QString& startFolder) = 0;
    // Folder picker starting at `startFolder` (or the desktop's choice for ""): the
    // chosen folder without a trailing '/', except the root "/"; "" on cancel.
    virtual QString browseForFolder(const QString& prompt, const QString& startFolder) = 0;
};

class Shell {
  public:
    virtual ~Shell() = default;
    // Opens a folder or web page with the desktop's handler. Never blocks.
    virtual bool openUrl(const QUrl& url) = 0;
};

class SettingsBackend {
  public:
    virtual ~SettingsBackend() = default;
    virtual std::optional<QString> read(const QString& app, const QString& section,
                                        const QString& key) = 0;
    // Writes through to storage at once.
    virtual void write(const QString& app, const QString& section, const QString& key,
                       const QString& value) = 0;
};

class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // Mixes the time of day into the generator's state.
    virtual void reseedFromTimeOfDay(double secondsSinceMidnight) = 0;
    // Uniform draw in [0, 1).
    virtual double next() = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds from an arbitrary start; never jumps backwards.
    virtual qint64 monotonicMs() = 0;
    // Local time of day in seconds since midnight, with its fraction.
    virtual double secondsSinceMidnight() = 0;
};

// One started external program. Its end is told through whenEnded(), from the event
// loop; nothing here waits for it.
class ToolProcess {
  public:
    virtual ~ToolProcess() = default;
    // `ended` runs once, when the program has ended in any way (kill() included).
    virtual void whenEnded(std::function<void()> ended) = 0;
    virtual bool hasEnded() = 0;
    // The exit code of a program that exited; 0 for one ended by a signal.
    virtual int exitCode() = 0;
    // The signal that ended the program (a crash, a kill), or 0 when it exited.
    virtual int endingSignal() = 0;
    // Ends the program at once and reaps it (whenEnded's callback runs meanwhile).
    virtual void kill() = 0;
    // The last few KiB of what the program wrote to its error output so far.
    virtual QByteArray errorTail() = 0;
};

struct StartResult {
    std::unique_ptr<ToolProcess> process; // null when the program could not be started
    int errorNumber = 0;                  // 53 file not found, 70 permission denied, ...
};

class ProcessStarter {
  public:
    virtual ~ProcessStarter() = default;
    // Starts program with arguments: stdin from the null device, standard output
    // discarded, the end of the error output kept (ToolProcess::errorTail), no window.
    // Never runs anything through a shell. `handedDescriptor`, when not -1, is an open
    // file of the program's that this child alone inherits (as /dev/fd/<n>); the
    // program's other files stay closed to it.
    virtual StartResult start(const QString& program, const QStringList& arguments,
                              int handedDescriptor = -1) = 0;
    // Starts `first` as start() does, its standard output piped into the standard input
    // of `second`, which is started after it; either may end first. When `first` cannot
    // be started, `second` is not tried.
    virtual std::pair<StartResult, StartResult>
    startPiped(const QString& first, const QStringList& firstArguments, int handedDescriptor,
               const QString& second, const QStringList& secondArguments) = 0;
};

// Whether a modal dialog of the program is open. Work that the design runs inside its
// event handlers stands still while one is: it asks before each next step.
class ModalDialogs {
  public:
    virtual ~ModalDialogs() = default;
    virtual bool open() const = 0;
    // `then` runs from the event loop once no modal dialog is open (soon, when none is);
    // it is dropped when `context` goes first.
    virtual void whenClosed(QObject* context, std::function<void()> then) = 0;
};

// Short messages of the desktop's own (freedesktop notifications), shown beside whatever
// window is in front. Where the desktop has no such service nothing is shown.
class DesktopNotifications {
  public:
    virtual ~DesktopNotifications() = default;
    // Never waits for the desktop's answer.
    virtual void notify(const QString& summary, const QString& body) = 0;
};

// Everything a window needs from the desktop, handed in through its constructor.
struct Platform {
    MessageBoxes& messages;
    FileDialogs& dialogs;
    Shell& shell;
    SettingsBackend& settings;
    RandomSource& random;
    Clock& clock;
    ProcessStarter& processes;
    DesktopNotifications& notifications;
};

} // namespace platform
