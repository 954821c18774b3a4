#include "convert/tool_runner.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>

namespace convert {

namespace {
constexpr int kInvalidCall = 5;
constexpr int kPassMs = 100;
} // namespace

QString describeSignal(int signalNumber) {
    const char* name = ::strsignal(signalNumber);
    return QString::number(signalNumber) +
           (name ? QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(name)) : QString());
}

QString ToolOutcome::failure() const {
    const QString tool = QFileInfo(program).fileName();
    if (!started)
        return tool + QStringLiteral(" could not be started");
    if (endingSignal != 0)
        return tool + QStringLiteral(" was ended by signal ") + describeSignal(endingSignal);
    if (exitCode != 0)
        return tool + QStringLiteral(" exited with code ") + QString::number(exitCode);
    return {};
}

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
                       shell::ProgressView* progress, platform::ModalDialogs* modals)
    : processes_(processes), lifetime_(lifetime), progress_(progress), modals_(modals) {
    passTimer_.setInterval(kPassMs);
    QObject::connect(&passTimer_, &QTimer::timeout, &context_, [this] {
        if (!modals_ || !modals_->open())
            showCaption(QStringLiteral("Please wait.. ") + QString::number(++passes_));
    });
}

ToolRunner::~ToolRunner() {
    stop();
}

void ToolRunner::showCaption(const QString& caption) const {
    if (progress_)
        progress_->setCaption(caption);
}

void ToolRunner::start(const QString& program, const QStringList& arguments, ToolEnded ended,
                       int handedDescriptor) {
    platform::StartResult started;
    if (program.isEmpty())
        started.errorNumber = kInvalidCall;
    else
        started = processes_.start(program, arguments, handedDescriptor);
    watch(program, arguments, std::move(started), std::move(ended));
}

void ToolRunner::watch(const QString& program, const QStringList& arguments,
                       platform::StartResult started, ToolEnded ended) {
    stop();
    ++generation_;
    ended_ = std::move(ended);
    outcome_ = ToolOutcome{program, arguments, false, 0, 0, {}};
    if (!started.process) {
        outcome_.exitCode = started.errorNumber + kObjectErrorBase;
        deliver(outcome_);
        return;
    }
    outcome_.started = true;
    tool_ = std::move(started.process);
    platform::ToolProcess* tool = tool_.get();
    tool->whenEnded([this, tool] {
        if (tool_.get() == tool)
            toolEnded();
    });
    // Ending the program ends the tool with it; its end is told as any other.
    endWithProgram_.emplace(lifetime_, [this] {
        if (tool_)
            tool_->kill();
    });
    passes_ = 1;
    showCaption(QStringLiteral("Please wait.. 1"));
    passTimer_.start();
    // A program quicker than its start is still told from the event loop.
    if (tool->hasEnded())
        toolEnded();
}

void ToolRunner::toolEnded() {
    if (!tool_ || deliveryPending_)
        return;
    passTimer_.stop();
    outcome_.exitCode = tool_->exitCode();
    outcome_.endingSignal = tool_->endingSignal();
    outcome_.errorTail = tool_->errorTail();
    deliver(outcome_);
}

void ToolRunner::deliver(ToolOutcome outcome) {
    // Told from the event loop: the process object that signalled its end may only go
    // once its signal has returned, and a caller never hears of the end inside start().
    // Under a modal dialog the end waits for it to close.
    deliveryPending_ = true;
    auto tell = [this, generation = generation_, outcome = std::move(outcome)] {
        if (generation != generation_)
            return; // stopped meanwhile
        deliveryPending_ = false;
        if (tool_)
            showCaption(kRestingCaption);
        tool_.reset();
        endWithProgram_.reset();
        const ToolEnded ended = std::exchange(ended_, {});
        if (ended)
            ended(outcome);
    };
    if (modals_)
        modals_->whenClosed(&context_, std::move(tell));
    else
        QTimer::singleShot(0, &context_, std::move(tell));
}

void ToolRunner::stop() {
    ++generation_; // a delivery on its way is not made
    deliveryPending_ = false;
    ended_ = {};
    passTimer_.stop();
    // A running tool is killed as it goes; its end signal finds no runner waiting for it.
    tool_.reset();
    endWithProgram_.reset();
}

} // namespace convert
