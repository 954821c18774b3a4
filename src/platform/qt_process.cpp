#include "platform/qt_system.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kFileNotFound = 53;
constexpr int kPermissionDenied = 70;
constexpr int kPathNotFound = 76;
// How much of a tool's error output is kept: enough for its last lines.
constexpr qsizetype kErrorTailBytes = 4096;

class QtToolProcess : public ToolProcess {
  public:
    explicit QtToolProcess(std::unique_ptr<QProcess> process) : process_(std::move(process)) {
        // The error output is read as it comes, so the pipe never fills and blocks the
        // tool, and only its end is kept.
        QObject::connect(process_.get(), &QProcess::readyReadStandardError, process_.get(),
                         [this] { keepErrorTail(); });
    }
    ~QtToolProcess() override {
        if (process_->state() != QProcess::NotRunning)
            kill();
    }

    void whenEnded(std::function<void()> ended) override {
        QObject::connect(process_.get(), &QProcess::finished, process_.get(),
                         [ended = std::move(ended)] { ended(); });
    }
    bool hasEnded() override { return process_->state() == QProcess::NotRunning; }
    // On a crash QProcess gives the signal's number as the exit code.
    int exitCode() override { return crashed() ? 0 : process_->exitCode(); }
    int endingSignal() override { return crashed() ? process_->exitCode() : 0; }
    void kill() override {
        // Reaping the ended program takes a moment; it is not a wait for its work.
        process_->kill();
        process_->waitForFinished(2000);
    }
    QByteArray errorTail() override {
        keepErrorTail();
        return errorTail_;
    }

  private:
    bool crashed() const { return process_->exitStatus() == QProcess::CrashExit; }
    void keepErrorTail() {
        errorTail_ += process_->readAllStandardError();
        if (errorTail_.size() > kErrorTailBytes)
            errorTail_.remove(0, errorTail_.size() - kErrorTailBytes);
    }

    std::unique_ptr<QProcess> process_;
    QByteArray errorTail_;
};

int startErrorNumber(const QString& program) {
    const QFileInfo info(program);
    if (!info.exists())
        return info.dir().exists() ? kFileNotFound : kPathNotFound;
    if (!info.isExecutable() || info.isDir())
        return kPermissionDenied;
    return kFileNotFound;
}

} // namespace

namespace {

// A tool's process, ready to start: stdin from the null device, its output discarded.
std::unique_ptr<QProcess> preparedProcess(const QString& program, const QStringList& arguments,
                                          int handedDescriptor) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // The tool dies with the program, even when the program is killed outright.
    const pid_t parent = ::getpid();
    process->setChildProcessModifier([parent, handedDescriptor] {
        // The program opens its files close-on-exec; only the one meant for this tool
        // stays open across exec.
        if (handedDescriptor >= 0)
            ::fcntl(handedDescriptor, F_SETFD, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A program that ignores SIGPIPE for itself must not hand that on to the tool:
        // the first of two piped tools ends when the second has gone.
        ::signal(SIGPIPE, SIG_DFL);
        if (::getppid() != parent) // the program was gone before the line above
            ::raise(SIGKILL);
    });
    return process;
}

StartResult started(std::unique_ptr<QProcess> process) {
    process->start(QIODevice::ReadOnly);
    StartResult result;
    if (!process->waitForStarted(-1))
        result.errorNumber = startErrorNumber(process->program());
    else
        result.process = std::make_unique<QtToolProcess>(std::move(process));
    return result;
}

} // namespace

StartResult QtProcessStarter::start(const QString& program, const QStringList& arguments,
                                    int handedDescriptor) {
    return started(preparedProcess(program, arguments, handedDescriptor));
}

std::pair<StartResult, StartResult>
QtProcessStarter::startPiped(const QString& first, const QStringList& firstArguments,
                             int handedDescriptor, const QString& second,
                             const QStringList& secondArguments) {
    std::unique_ptr<QProcess> writer = preparedProcess(first, firstArguments, handedDescriptor);
    std::unique_ptr<QProcess> reader = preparedProcess(second, secondArguments, -1);
    writer->setStandardOutputProcess(reader.get());
    std::pair<StartResult, StartResult> both;
    both.first = started(std::move(writer));
    if (both.first.process)
        both.second = started(std::move(reader));
    return both;
}

} // namespace platform
