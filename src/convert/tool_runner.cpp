#include "convert/tool_runner.h"
#include "ui/controls.h"

#include <QCoreApplication>
#include <QProcess>

namespace convert {

namespace {
constexpr int kInvalidCall = 5;
constexpr int kPassWaitMs = 100;
} // namespace

QString quotePath(const QString& path) {
    QString quoted = path;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QStringList splitCommandLine(const QString& commandLine) {
    return QProcess::splitCommand(commandLine);
}

int normaliseWindowStyle(std::optional<int> style) {
    if (!style || *style < 0 || *style > 6)
        return 6;
    return *style;
}

int runAndWait(const ToolRunner& runner, const QString& commandLine, std::optional<int> style) {
    // No program window is ever shown on this desktop; the style is only normalised.
    (void)normaliseWindowStyle(style);

    QStringList arguments = splitCommandLine(commandLine);
    if (arguments.isEmpty())
        return kInvalidCall + kObjectErrorBase;
    const QString program = arguments.takeFirst();
    platform::StartResult started = runner.processes.start(program, arguments);
    if (!started.process)
        return started.errorNumber + kObjectErrorBase;
    platform::ToolProcess& tool = *started.process;
    // Ending the program ends the tool with it.
    const shell::ScopedCleanup endTool(runner.lifetime, [&tool] { tool.kill(); });

    int passes = 0;
    bool ended = false;
    do {
        ++passes;
        if (runner.progressBar)
            runner.progressBar->setCaption(QStringLiteral("Please wait.. ") +
                                           QString::number(passes));
        ended = tool.hasEnded();
        QCoreApplication::processEvents();
        if (runner.lifetime.ending()) {
            tool.kill();
            ended = true;
        } else if (!ended) {
            tool.waitForEnd(kPassWaitMs);
        }
    } while (!ended);

    if (runner.progressBar)
        runner.progressBar->setCaption(kRestingCaption);
    return tool.exitCode();
}

} // namespace convert
