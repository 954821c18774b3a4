// Ondavell: collects FLAC files, converts them to MP3 with ffmpeg and lame, previews
// and saves the results.

#include "convert/run_folder.h"
#include "platform/display_platform.h"
#include "platform/font_configuration.h"
#include "platform/launch_feedback.h"
#include "platform/qt_dialogs.h"
#include "shell/app_context.h"
#include "shell/named_paths.h"
#include "shell/path_helpers.h"
#include "shell/single_instance.h"
#include "shell/visible_text.h"
#include "sources/source_adder.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

void printNotAdded(const QString& shown, const char* reason) {
    const QByteArray line = "ondavell: '" + shown.toUtf8() + "' " + reason + "; not added\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

// A name refused at the door, with its line on standard error.
void refuseName(const QString& name) {
    if (shell::isRefusedName(name))
        sources::printRefusedName(shell::refusedNameShown(name));
    else
        printNotAdded(shell::visibleText(name), "is not an absolute name");
}

// What the command line names (a file manager's "Open With"), as absolute paths. A name
// that is not UTF-8 has no faithful text, and a file:// URL of another machine names
// nothing here: both are refused, as the list refuses them.
QStringList namedPaths(int argc, const char* const* argv) {
    QStringList named;
    for (const QString& argument : shell::programArguments(argc, argv)) {
        const QUrl url(argument);
        if (url.isLocalFile() && !shell::isRefusedName(argument) && !shell::localPathOf(url)) {
            printNotAdded(shell::visibleText(argument), "is not a file of this machine");
            continue;
        }
        const QString path = shell::pathOfArgument(argument);
        if (shell::isRefusedName(path))
            refuseName(path);
        else
            named << path;
    }
    return named;
}

// A start that cannot show a window still hands its files to the running copy; else it
// says why it cannot run.
int withoutDisplay(const QString& runtime, QStringList named, const shell::LaunchToken& launch) {
    if (!named.isEmpty() && shell::handOverOnly(runtime, named, launch))
        return 0;
    const QByteArray line = platform::noDisplayLine(qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"));
    std::fputs(line.constData(), stderr);
    return 1;
}

// Brings the program's shown windows to the front (a dialog over them last), restored
// when minimized; the one in front is activated for the launch that asked for it.
void raiseShownWindows(const shell::LaunchToken& launch) {
    QWidget* front = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        front = window;
    }
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        front = dialog;
    }
    if (front)
        platform::activateForLaunch(front->windowHandle(), launch.startupId, launch.x11Time(),
                                    launch.waylandToken());
}

} // namespace

int main(int argc, char* argv[]) {
    // Qt takes the startup id out of the environment as the application is made.
    const shell::LaunchToken launch = shell::LaunchToken::fromEnvironment();
    const QString runtime = shell::privateRuntimeFolder();
    platform::chooseDisplayPlatform();
    // Without a display no GUI application is made, and none takes its options out of
    // the command line: every argument is a name.
    const auto handOverWithoutDisplay = [&] {
        return withoutDisplay(runtime, namedPaths(argc, argv), launch);
    };
    if (!platform::displayMayWork(argc, argv))
        return handOverWithoutDisplay();
    std::jthread fontConfiguration = platform::readFontConfigurationAhead();
    std::optional<platform::DisplayAttempt> attempt(std::in_place, handOverWithoutDisplay);
    QApplication app(argc, argv);
    attempt.reset();
    QApplication::setApplicationName(QStringLiteral("Ondavell"));
    QApplication::setOrganizationName(QStringLiteral("Brastovel"));
    QApplication::setDesktopFileName(QStringLiteral("ondavell"));
    // The program decides itself when it ends: hiding the main window for the results
    // window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // What the command line names goes to this user's running copy when there is one,
    // and this start ends. QApplication has taken its own options out of argv by now.
    shell::SingleInstance instance(runtime);
    if (instance.start(namedPaths(argc, argv), launch) == shell::SingleInstance::Role::HandedOver)
        return 0;
    const QStringList named = instance.keptPaths();
    QObject::connect(&instance, &shell::SingleInstance::nameRefused, &refuseName);

    const QString appFolder = shell::applicationFolder();
    platform::QtPlatform desktop(appFolder);
    shell::Lifetime lifetime;
    // A termination signal ends the program as closing its main window does.
    lifetime.endOnTerminationSignals();
    const convert::RunFolderUpkeep runFolders(lifetime);
    shell::AppContext context{desktop.platform(), appFolder, lifetime,
                              qEnvironmentVariableIntValue("ONDAVELL_SHORT_SPLASH") != 0};

    // The window's captions are measured as it is made.
    fontConfiguration.join();
    MainWindow mainWindow(context);
    // Paths handed over by later starts join the list as a drop would, whichever window
    // is shown and whatever runs; those that come during start-up wait for the window.
    QStringList waiting = named;
    std::optional<shell::LaunchToken> waitingLaunch;
    bool shown = false;
    QObject::connect(
        &instance, &shell::SingleInstance::requestArrived, &mainWindow,
        [&](const shell::OpenRequest& request) {
            if (!shown) {
                waiting += request.paths;
                waitingLaunch = request.launch;
                return;
            }
            raiseShownWindows(request.launch);
            mainWindow.addDropped(request.paths);
        },
        Qt::QueuedConnection);
    mainWindow.load([&] {
        if (lifetime.ending())
            return;
        mainWindow.show();
        shown = true;
        if (waitingLaunch)
            raiseShownWindows(*std::exchange(waitingLaunch, std::nullopt));
        if (!waiting.isEmpty())
            QTimer::singleShot(0, &mainWindow, [&mainWindow, &waiting] {
                mainWindow.addDropped(std::exchange(waiting, {}));
            });
    });
    if (lifetime.ending())
        return 0;
    const int status = app.exec();
    // The event loop ends only through the lifetime, whose cleanups have ended the tool
    // and removed the run's and the results' files by now; settings and the run log are
    // written through as they change. Taking down the windows and the player's media
    // pipeline (which can wait on the sound server for seconds) would only keep a closed
    // program alive, so the process ends here (a later start clears the socket left).
    std::fflush(nullptr);
    std::_Exit(status);
}
