// Ondavell: collects FLAC files, converts them to MP3 with ffmpeg and lame, previews
// and saves the results.

#include "convert/run_folder.h"
#include "platform/qt_dialogs.h"
#include "shell/app_context.h"
#include "shell/named_paths.h"
#include "shell/path_helpers.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondavell"));
    QApplication::setOrganizationName(QStringLiteral("Brastovel"));
    QApplication::setDesktopFileName(QStringLiteral("ondavell"));
    // The program decides itself when it ends: hiding the main window for the results
    // window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    platform::QtPlatform desktop;
    shell::Lifetime lifetime;
    // A termination signal ends the program as closing its main window does.
    lifetime.endOnTerminationSignals();
    const convert::RunFolderUpkeep runFolders(lifetime);
    shell::AppContext context{desktop.platform(), shell::applicationFolder(), lifetime,
                              qEnvironmentVariableIntValue("ONDAVELL_SHORT_SPLASH") != 0};

    MainWindow mainWindow(context);
    mainWindow.load();
    if (lifetime.ending())
        return 0;
    mainWindow.show();
    // After the start-up steps and once the window shows, what the command line names
    // (a file manager's "Open With") joins the list.
    // QApplication has taken its own options out of argv by now. Names that are not
    // UTF-8 come marked, so that no decoded text stands in for them.
    const QStringList named = shell::programArguments(argc, argv);
    if (!named.isEmpty())
        QTimer::singleShot(0, &mainWindow,
                           [&mainWindow, named] { mainWindow.addFromCommandLine(named); });
    const int status = app.exec();
    // The event loop ends only through the lifetime, whose cleanups have ended the tool
    // and removed the run's and the results' files by now; settings and the run log are
    // written through as they change. Taking down the windows and the player's media
    // pipeline (which can wait on the sound server for seconds) would only keep a closed
    // program alive, so the process ends here.
    std::fflush(nullptr);
    std::_Exit(status);
}
