#include "convert/tool_runner.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace convert {

namespace {
constexpr int kInvalidCall = 5;
constexpr int kPassWaitMs = 100;
} // namespace

QStringList ToolOutcome::lastErrorLines(int count) const {
    // Terminal controls (cursor moves, line clearing) would garble a line read elsewhere.
    static const QRegularExpression controls(
        QStringLiteral("\x1b\\[[0-9;?]*[A-Za-z]|[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]"));
    const QStringList lines = QString::fromUtf8(errorTail).remove(controls).split(
        QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
    QStringList last;
    for (auto line = lines.crbegin(); line != lines.crend() && last.size() < count; ++line) {
        if (!line->trimmed().isEmpty())
            last.prepend(line->trimmed());
    }
    return last;
}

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
        return finish({program, arguments, false, kInvalidCall + kObjectErrorBase, {}});
    platform::StartResult started = processes_.start(program, arguments);
    if (!started.process)
        return finish({program, arguments, false, started.errorNumber + kObjectErrorBase, {}});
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
    return finish({program, arguments, true, tool.exitCode(), tool.errorTail()});
}

} // namespace convert
