/*
 * Sets QT_QPA_PLATFORM before the application is made, and judges from the environment whether any
 * display can be reached, so that main can print one line and end instead of letting Qt abort.
 * displayPlatformChoice puts xcb after a lone Wayland request, and displayMayWork checks each
 * platform Qt will try against the Displays found. DisplayAttempt guards the QApplication
 * constructor: while it lives, holdOrEnd holds Qt's messages in the file-wide attempt state and
 * turns a fatal one into the no-display exit. Its destructor restores the earlier handler and
 * passes the held messages on.
 */
#include "platform/display_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace platform {

// A lone Wayland name gets X11 after it: "wayland" becomes "wayland;xcb" and "wayland-egl" becomes
// "wayland-egl;xcb", while "xcb" or "wayland;xcb" are returned as given.
QByteArray displayPlatformChoice(const QByteArray& requested, const QByteArray& sessionType,
                                 bool waylandDisplay) {
    // Qt tries the names of a list in turn, and a list needs no change.
    if (!requested.isEmpty())
        return requested.startsWith("wayland") && !requested.contains(';') ? requested + ";xcb"
                                                                           : requested;
    if (sessionType == "wayland" && waylandDisplay)
        return "wayland;xcb";
    return {};
}

void chooseDisplayPlatform() {
    const QByteArray choice =
        displayPlatformChoice(qgetenv("QT_QPA_PLATFORM"), qgetenv("XDG_SESSION_TYPE"),
                              !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    if (!choice.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice);
}

bool displayMayWork(const QByteArray& platforms, const Displays& displays) {
    const QList<QByteArray> names =
        platforms.isEmpty() ? QList<QByteArray>{"xcb"} : platforms.split(';');
    for (const QByteArray& entry : names) {
        // A platform's own options follow its name after a colon.
        const QByteArray name = entry.left(entry.indexOf(':')).trimmed();
        // Only xcb and wayland names need a display. For "wayland:opt;xcb" with no Wayland plugin
        // but DISPLAY set, the first entry fails and xcb returns true.
        if (name == "xcb"
                ? displays.x11
                : !name.startsWith("wayland") || (displays.wayland && displays.waylandPlugin))
            return true;
    }
    return false;
}

QByteArray noDisplayLine(const QByteArray& x11Display, const QByteArray& waylandDisplay) {
    // X11 is named first: DISPLAY=":1" with WAYLAND_DISPLAY also set gives "cannot open display
    // :1".
    const QByteArray named = x11Display.isEmpty() ? waylandDisplay : x11Display;
    return named.isEmpty() ? QByteArray(kNoDisplayLine) : "cannot open display " + named + '\n';
}

namespace {

bool waylandPluginInstalled() {
    QStringList folders{QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                        QStringLiteral("/platforms")};
    for (const QString& folder :
         qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << folder + QStringLiteral("/platforms");
    // Unlike the other folders, this variable names the platforms folder itself, so "/platforms"
    // is not added; when it is unset, the empty entry is skipped below.
    folders << qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    for (const QString& folder : folders) {
        if (!folder.isEmpty() &&
            !QDir(folder).entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

} // namespace

bool displayMayWork(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "-display") == 0)
            return true;
    // Without WAYLAND_DISPLAY a Wayland client looks for "wayland-0".
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const Displays displays{
        !qEnvironmentVariableIsEmpty("DISPLAY"),
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
            (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/wayland-0"))),
        waylandPluginInstalled()};
    return displayMayWork(qgetenv("QT_QPA_PLATFORM"), displays);
}

namespace {

// A message and where it came from (Qt's context cannot be copied; its texts are
// Qt's own static ones).
struct HeldMessage {
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

struct AttemptState {
    std::function<int()> withoutDisplay;
    QtMessageHandler previous = nullptr;
    QList<HeldMessage> held;
};

// holdOrEnd is installed as a plain function pointer, so it reaches the current attempt's state
// through this pointer; the constructor overwrites it, so one DisplayAttempt exists at a time.
AttemptState* attempt = nullptr;

void holdOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Qt ends a failed start of its display platform with a fatal message, and nothing
    // else that making the application can report is fatal.
    if (type == QtFatalMsg) {
        // _Exit skips destructors and atexit handlers, so stdout is flushed by hand before
        // withoutDisplay's status becomes the exit code.
        std::fflush(stdout);
        std::_Exit(attempt->withoutDisplay());
    }
    attempt->held.append(
        {type, context.file, context.line, context.function, context.category, text});
}

} // namespace

DisplayAttempt::DisplayAttempt(std::function<int()> withoutDisplay) {
    attempt = new AttemptState{std::move(withoutDisplay), nullptr, {}};
    attempt->previous = qInstallMessageHandler(holdOrEnd);
}

DisplayAttempt::~DisplayAttempt() {
    // The earlier handler is put back before the state is deleted, because holdOrEnd reads
    // attempt. Held messages are then replayed in the order they came; with no earlier handler
    // they are formatted and written to stderr.
    qInstallMessageHandler(attempt->previous);
    for (const HeldMessage& message : attempt->held) {
        const QMessageLogContext context(message.file, message.line, message.function,
                                         message.category);
        if (attempt->previous)
            attempt->previous(message.type, context, message.text);
        else
            std::fprintf(stderr, "%s\n",
                         qPrintable(qFormatLogMessage(message.type, context, message.text)));
    }
    delete std::exchange(attempt, nullptr);
}

} // namespace platform
