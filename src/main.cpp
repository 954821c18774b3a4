// Ondavell: collects FLAC files, converts them to MP3 with ffmpeg and lame, previews
// and saves the results.

#include "convert/run_folder.h"
#include "platform/display_platform.h"
#include "platform/qt_dialogs.h"
#include "shell/app_context.h"
#include "shell/named_paths.h"
#include "shell/path_helpers.h"
#include "shell/single_instance.h"
#include "sources/source_adder.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Brings the program's shown windows to the front (a dialog over them last), restored
// when minimized.
void raiseShownWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        window->activateWindow();
    }
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        dialog->activateWindow();
    }
}

} // namespace

int main(int argc, char* argv[]) {
    platform::chooseDisplayPlatform();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondavell"));
    QApplication::setOrganizationName(QStringLiteral("Brastovel"));
    QApplication::setDesktopFileName(QStringLiteral("ondavell"));
    // The program decides itself when it ends: hiding the main window for the results
    // window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // What the command line names (a file manager's "Open With") goes to this user's
    // running copy when there is one, and this start ends. QApplication has taken its
    // own options out of argv by now. A name that is not UTF-8 has no faithful text: it
    // is refused here, as the list refuses it.
    QStringList named;
    for (const QString& argument : shell::programArguments(argc, argv)) {
        const QString path = shell::pathOfArgument(argument);
        if (shell::isRefusedName(path))
            sources::printRefusedName(shell::refusedNameShown(path));
        else
            named << path;
    }
    shell::SingleInstance instance(shell::privateRuntimeFolder());
    if (instance.start(named) == shell::SingleInstance::Role::HandedOver)
        return 0;

    platform::QtPlatform desktop;
    shell::Lifetime lifetime;
    // A termination signal ends the program as closing its main window does.
    lifetime.endOnTerminationSignals();
    const convert::RunFolderUpkeep runFolders(lifetime);
    shell::AppContext context{desktop.platform(), shell::applicationFolder(), lifetime,
                              qEnvironmentVariableIntValue("ONDAVELL_SHORT_SPLASH") != 0};

    MainWindow mainWindow(context);
    mainWindow.prepareResultsWindowWhenPainted();
    // Paths handed over by later starts join the list as a drop would, whichever window
    // is shown and whatever runs; those that come during start-up wait for the window.
    QStringList waiting = named;
    bool shown = false;
    QObject::connect(
        &instance, &shell::SingleInstance::pathsArrived, &mainWindow,
        [&](const QStringList& paths) {
            if (!shown) {
                waiting += paths;
                return;
            }
            raiseShownWindows();
            mainWindow.addDropped(paths);
        },
        Qt::QueuedConnection);
    mainWindow.load([&] {
        if (lifetime.ending())
            return;
        mainWindow.show();
        shown = true;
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
