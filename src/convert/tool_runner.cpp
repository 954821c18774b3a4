#include "convert/tool_runner.h"

#include <QCoreApplication>

namespace convert {

namespace {
constexpr int kInvalidCall = 5;
constexpr int kPassWaitMs = 100;
} // namespace

ToolRunner::ToolRunner(platform::ProcessStarter& processes, shell::Lifetime& lifetime,
                       shell::ProgressView* progress, ToolEnded ended)
    : processes_(processes), lifetime_(lifetime), progress_(progress), ended_(std::move(ended)) {}

void ToolRunner::showCaption(const QString& caption) const {
    if (progress_)
        progress_->setCaption(caption);
}

int ToolRunner::finish(ToolOutcome outcome) const {
    if (ended_)
        ended_(outcome);
    return outcome.exitCode;
}

int ToolRunner::runAndWait(const QString& program, const QStringList& arguments) const {
    if (program.isEmpty())
        return finish({program, false, kInvalidCall + kObjectErrorBase, {}});
    platform::StartResult started = processes_.start(program, arguments);
    if (!started.process)
        return finish({program, false, started.errorNumber + kObjectErrorBase, {}});
    platform::ToolProcess& tool = *started.process;
    // Ending the program ends the tool with it.
    const shell::ScopedCleanup endTool(lifetime_, [&tool] { tool.kill(); });

    int passes = 0;
    bool ended = false;
    do {
        ++passes;
        showCaption(QStringLiteral("Please wait.. ") + QString::number(passes));
        ended = tool.hasEnded();
        QCoreApplication::processEvents();
        if (lifetime_.ending()) {
            tool.kill();
            ended = true;
        } else if (!ended) {
            tool.waitForEnd(kPassWaitMs);
        }
    } while (!ended);

    showCaption(kRestingCaption);
    return finish({program, true, tool.exitCode(), tool.errorTail()});
}

} // namespace convert
