// A small program on the core for tests that signal or kill a running program:
//
//   lifetime_child <application folder> <source>...
//
// Sets itself up as the program does (termination signals, run folder upkeep), runs the
// conversion over the sources at 96 kbps, prints "results <files>" when the run is over
// and stays up until it is ended.

#include "convert/conversion_run.h"
#include "convert/run_folder.h"
#include "support/fake_platform.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

namespace {

// Nobody watches this program: what a run shows goes nowhere.
struct Unseen : shell::ProgressView, shell::BusyPointer {
    void setValue(int) override {}
    void setCaption(const QString&) override {}
    void setBusy(bool) override {}
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();

    fakes::TestApp fakes(arguments.value(1));
    platform::StdRandomSource random;
    platform::SystemClock clock;
    shell::Lifetime lifetime;
    lifetime.endOnTerminationSignals();
    const convert::RunFolderUpkeep runFolders(lifetime);
    const platform::Platform platform{fakes.messages, fakes.dialogs, fakes.shell,    fakes.settings,
                                      random,         clock,         fakes.processes,
                                      fakes.notifications};

    Unseen views;
    convert::ConversionRun conversion(platform, lifetime, arguments.value(1), views, views);
    conversion.setFinished([](const convert::RunReport& report) {
        if (!report.cutShort) {
            std::printf("results %d\n", static_cast<int>(report.batch.files.size()));
            std::fflush(stdout);
        }
    });
    QTimer::singleShot(0, &application, [&] {
        conversion.start(arguments.mid(2), [] { return QStringLiteral("96 kbps"); });
    });
    return QCoreApplication::exec();
}
