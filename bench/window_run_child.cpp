// The measuring side of bench_window_run, inside the program's process. The program's own
// main() runs unchanged; the instruments are installed when its QApplication is made and
// find the windows by object name among the top-level widgets:
//
// - the first paint of a window (an application-wide filter sees every paint event);
// - the event loop's gaps: a 1 ms precise timer, the time between its deliveries;
// - the tools: a thread polls the main thread's children in /proc every millisecond and
//   notes when each ffmpeg and lame exits (turns zombie, before Qt reaps it), and its
//   command line.
//
// Report: one "key value" line per figure (moments in steady-clock nanoseconds), and one
// "tool <arguments separated by \x1f>" line per tool run.

#include "window_run.h"

#include <QApplication>
#include <QFile>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

int ondavellMain(int argc, char** argv); // src/main.cpp's main(), renamed in the build

namespace windowbench {

namespace {

constexpr qint64 kMs = 1000000;

QByteArray readSmallFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return count > 0 ? QByteArray(buffer, count) : QByteArray();
}

// The program hands ffmpeg its source as an open file (/dev/fd/N); a script replays the
// line with the file's own path.
QByteArray withOpenFilesNamed(const QByteArray& commandLine, int pid) {
    QList<QByteArray> words = commandLine.split('\0');
    for (QByteArray& word : words) {
        if (!word.startsWith("/dev/fd/"))
            continue;
        const QByteArray link = "/proc/" + QByteArray::number(pid) + "/fd/" + word.mid(8);
        char target[4096];
        const ssize_t size = ::readlink(link.constData(), target, sizeof target);
        if (size > 0)
            word = QByteArray(target, int(size));
    }
    return words.join('\0');
}

// Watches the tools the main thread starts, from a thread of its own.
class ToolWatcher {
  public:
    struct Tool {
        QByteArray commandLine; // NUL-separated, as /proc gives it
        qint64 endNs = 0;
    };

    void start() {
        thread_ = std::thread([this] {
            while (!stopping_) {
                poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            poll();
        });
    }
    std::vector<Tool> stop() {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        return tools_;
    }

  private:
    // A child seen for the first time may still be the fork before its exec: only a
    // command line naming ffmpeg or lame makes it a tool, so others are looked at again.
    void poll() {
        const qint64 now = nowNs();
        const QByteArray self = QByteArray::number(::getpid());
        std::map<int, size_t> live;
        for (const QByteArray& word :
             readSmallFile("/proc/" + self + "/task/" + self + "/children").split(' ')) {
            const int pid = word.trimmed().toInt();
            if (pid <= 0)
                continue;
            if (const auto known = live_.find(pid); known != live_.end()) {
                live[pid] = known->second;
                continue;
            }
            const QByteArray commandLine =
                readSmallFile("/proc/" + QByteArray::number(pid) + "/cmdline");
            const QByteArray program = commandLine.left(commandLine.indexOf('\0'));
            const QByteArray name = program.mid(program.lastIndexOf('/') + 1);
            if (name == "ffmpeg" || name == "lame") {
                live[pid] = tools_.size();
                tools_.push_back({withOpenFilesNamed(commandLine, pid)});
            }
        }
        // Gone from the list (reaped) or a zombie: it has exited.
        for (const auto& [pid, index] : live_) {
            Tool& tool = tools_[index];
            if (tool.endNs != 0)
                continue;
            const QByteArray stat = readSmallFile("/proc/" + QByteArray::number(pid) + "/stat");
            const int close = stat.lastIndexOf(')');
            const char state = close > 0 && close + 2 < stat.size() ? stat[close + 2] : 'X';
            if (!live.count(pid) || state == 'Z' || state == 'X')
                tool.endNs = now;
        }
        live_ = std::move(live);
    }

    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::map<int, size_t> live_;
    std::vector<Tool> tools_;
};

QWidget* topLevel(const QString& objectName) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == objectName)
            return widget;
    return nullptr;
}

qint64 peakResidentKb() {
    for (const QByteArray& line : readSmallFile("/proc/self/status").split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

class Instruments : public QObject {
  public:
    Instruments(QByteArray mode, QString reportPath, int files)
        : mode_(std::move(mode)), reportPath_(std::move(reportPath)), files_(files) {
        qApp->installEventFilter(this);
        ticker_.setTimerType(Qt::PreciseTimer);
        connect(&ticker_, &QTimer::timeout, this, &Instruments::tick);
        if (mode_ == kRunMode) {
            connect(&readiness_, &QTimer::timeout, this, &Instruments::clickWhenReady);
            readiness_.start(20);
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        const QString window = static_cast<QWidget*>(watched)->window()->objectName();
        if (mode_ != kRunMode && firstPaintNs_ == 0 &&
            (window == QLatin1String("mainWindow") || window == QLatin1String("bareWindow"))) {
            firstPaintNs_ = nowNs();
            QTimer::singleShot(0, this, [this] {
                write({{"first_paint_ns", firstPaintNs_}});
                QCoreApplication::exit(0);
            });
        } else if (clickNs_ != 0 && resultsPaintNs_ == 0 &&
                   window == QLatin1String("resultsWindow")) {
            resultsPaintNs_ = nowNs();
        }
        return false;
    }

  private:
    // The main window shows with every file listed (the program adds its arguments once
    // it runs), then settles for a moment before the click.
    void clickWhenReady() {
        QWidget* main = topLevel(QStringLiteral("mainWindow"));
        auto* list = main ? main->findChild<QTreeWidget*>(QStringLiteral("sourceList")) : nullptr;
        const bool ready = list && main->windowHandle() && main->windowHandle()->isExposed() &&
                           list->topLevelItemCount() == files_;
        if (!ready) {
            readyNs_ = 0;
            return;
        }
        if (readyNs_ == 0)
            readyNs_ = nowNs();
        if (nowNs() - readyNs_ < 300 * kMs)
            return;
        readiness_.stop();
        auto* start = main->findChild<QPushButton*>(QStringLiteral("startButton"));
        watcher_.start();
        clickNs_ = lastTickNs_ = nowNs();
        ticker_.start(1);
        QTest::mouseClick(start, Qt::LeftButton);
    }

    void tick() {
        const qint64 now = nowNs();
        gapsUs_.push_back((now - lastTickNs_) / 1000);
        lastTickNs_ = now;
        if (resultsPaintNs_ == 0)
            return;
        QWidget* results = topLevel(QStringLiteral("resultsWindow"));
        auto* player = results ? results->findChild<QMediaPlayer*>() : nullptr;
        if (playingNs_ == 0 && player && player->playbackState() == QMediaPlayer::PlayingState)
            playingNs_ = now;
        // A player that never starts still ends the measure, without a playing moment.
        if (playingNs_ != 0 || now - resultsPaintNs_ > 15000 * kMs)
            finish(*results);
    }

    void finish(QWidget& results) {
        ticker_.stop();
        const std::vector<ToolWatcher::Tool> tools = watcher_.stop();
        qint64 lastToolEndNs = 0;
        for (const ToolWatcher::Tool& tool : tools)
            lastToolEndNs = std::max(lastToolEndNs, tool.endNs);
        std::vector<qint64> gaps = gapsUs_;
        std::sort(gaps.begin(), gaps.end());
        const auto percentile = [&gaps](double share) {
            return gaps.empty() ? 0 : gaps[std::min(gaps.size() - 1, size_t(share * gaps.size()))];
        };
        const auto* list = results.findChild<QTreeWidget*>(QStringLiteral("resultsList"));
        QList<QPair<QByteArray, qint64>> figures = {
            {"click_ns", clickNs_},
            {"results_paint_ns", resultsPaintNs_},
            {"playing_ns", playingNs_},
            {"last_tool_end_ns", lastToolEndNs},
            {"tools", qint64(tools.size())},
            {"result_rows", list ? list->topLevelItemCount() : -1},
            {"vm_hwm_kb", peakResidentKb()},
            {"gap_max_us", gaps.empty() ? 0 : gaps.back()},
            {"gap_p50_us", percentile(0.50)},
            {"gap_p99_us", percentile(0.99)},
            {"gaps_over_20ms",
             qint64(gaps.end() - std::upper_bound(gaps.begin(), gaps.end(), qint64(20000)))},
            {"ticks", qint64(gaps.size())}};
        QByteArray toolLines;
        for (const ToolWatcher::Tool& tool : tools) {
            QByteArray words = tool.commandLine;
            if (words.endsWith('\0'))
                words.chop(1);
            toolLines += "tool " + words.replace('\0', '\x1f') + '\n';
        }
        write(figures, toolLines);
        // Closing the results window ends the program as a user's closing would.
        QTimer::singleShot(0, &results, &QWidget::close);
    }

    void write(const QList<QPair<QByteArray, qint64>>& figures, const QByteArray& extra = {}) {
        QFile report(reportPath_);
        if (!report.open(QIODevice::WriteOnly))
            return;
        for (const auto& [key, value] : figures)
            report.write(key + ' ' + QByteArray::number(value) + '\n');
        report.write(extra);
    }

    QByteArray mode_;
    QString reportPath_;
    int files_;
    QTimer readiness_;
    QTimer ticker_;
    ToolWatcher watcher_;
    std::vector<qint64> gapsUs_;
    qint64 readyNs_ = 0, clickNs_ = 0, lastTickNs_ = 0;
    qint64 firstPaintNs_ = 0, resultsPaintNs_ = 0, playingNs_ = 0;
};

int filesGiven = 0;

void installInstruments() {
    if (isChild())
        new Instruments(qgetenv(kModeVariable), qEnvironmentVariable(kReportVariable), filesGiven);
}

// The yardstick for start-up: a bare window of the main window's size.
int bareWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setObjectName(QStringLiteral("bareWindow"));
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.setFixedSize(536, 331);
    window.show();
    return app.exec();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installInstruments)

bool isChild() {
    return qEnvironmentVariableIsSet(kModeVariable);
}

int runChild(int argc, char** argv) {
    filesGiven = argc - 1;
    return qgetenv(kModeVariable) == kBareMode ? bareWindow(argc, argv) : ondavellMain(argc, argv);
}

} // namespace windowbench
