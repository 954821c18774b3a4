// A small program on the core for tests that signal or kill a running program:
//
//   lifetime_child <application folder> <source>...
//
// Sets itself up as the program does (termination signals, run folder upkeep), clicks
// "Start Converting" over the sources at 96 kbps, prints "results <rows>" when the run
// is over and stays up until it is ended.

#include "convert/bitrate_choice.h"
#include "convert/run_folder.h"
#include "support/fake_platform.h"
#include "ui/main_window.h"
#include "ui/results_window.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments();

    fakes::TestApp fakes(arguments.value(1));
    platform::StdRandomSource random;
    platform::SystemClock clock;
    shell::Lifetime lifetime;
    lifetime.endOnTerminationSignals();
    const convert::RunFolderUpkeep runFolders(lifetime);
    shell::AppContext context{platform::Platform{fakes.messages, fakes.dialogs, fakes.shell,
                                                 fakes.settings, random, clock, fakes.processes},
                              arguments.value(1), lifetime, true};

    MainWindow form(context);
    form.sourceList->addColumn(QStringLiteral("FLAC File(s)"));
    form.bitrateBox->addItems(convert::bitrateEntries());
    form.bitrateBox->setCurrentText(QStringLiteral("96 kbps"));
    for (const QString& source : arguments.mid(2))
        form.sourceList->addRow(source);
    form.show();
    QTimer::singleShot(0, &form, [&] {
        form.startConverting();
        if (!lifetime.ending()) {
            std::printf("results %d\n", form.resultsWindow().resultsList->rowCount());
            std::fflush(stdout);
        }
    });
    return QApplication::exec();
}
