// The measuring side of bench_window_run, inside the program's process: bench_program is
// src/main.cpp (its main() renamed) linked exactly as the program is, plus these
// instruments, installed when the program makes its QApplication. They find the windows
// by object name among the top-level widgets and call nothing of src/:
//
// - the first paint of a window (an application-wide filter that looks only at paints);
// - the event loop's gaps (LoopProbe: a 5 ms timer and the time between its deliveries);
// - the tools: a thread polls the main thread's children in /proc every 5 ms and notes
//   when each ffmpeg and lame exits (turns zombie, before Qt reaps it), and its command
//   line.
//
// Report: one "key value" line per figure (moments in steady-clock nanoseconds), and one
// "tool <arguments separated by \x1f>" line per tool run.

#include "window_run.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QWindow>
#include <atomic>
#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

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
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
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

// The source list as any item view: its rows are its model's.
QAbstractItemView* sourceList() {
    QWidget* main = topLevel(QStringLiteral("mainWindow"));
    return main ? main->findChild<QAbstractItemView*>(QStringLiteral("sourceList")) : nullptr;
}

// The process's CPU time so far (user + system, every thread), in microseconds.
qint64 cpuUs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto us = [](const timeval& time) {
        return qint64(time.tv_sec) * 1000000 + time.tv_usec;
    };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

bool mainWindowExposed() {
    QWidget* main = topLevel(QStringLiteral("mainWindow"));
    return main && main->windowHandle() && main->windowHandle()->isExposed();
}

// A left click in the middle of the button, as the mouse gives it.
void click(QWidget& button) {
    const QPointF centre = QRectF(button.rect()).center();
    const QPointF global = button.mapToGlobal(centre);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, centre, global, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&button, &event);
    }
}

// Calls `ready` once `condition` has held for `settleMs` without a break, checking every
// 20 ms.
class WhenSettled : public QObject {
  public:
    WhenSettled(std::function<bool()> condition, qint64 settleMs, std::function<void()> ready)
        : condition_(std::move(condition)), settleNs_(settleMs * kMs), ready_(std::move(ready)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (!condition_()) {
                sinceNs_ = 0;
                return;
            }
            if (sinceNs_ == 0)
                sinceNs_ = nowNs();
            if (nowNs() - sinceNs_ < settleNs_)
                return;
            timer_.stop();
            ready_();
        });
        timer_.start(20);
    }

  private:
    std::function<bool()> condition_;
    qint64 settleNs_;
    std::function<void()> ready_;
    QTimer timer_;
    qint64 sinceNs_ = 0;
};

// Run mode: the files given on the command line are listed; click "Start Converting" and
// measure until the results window plays.
class RunInstruments : public QObject {
  public:
    explicit RunInstruments(int files) : files_(files) {
        new WhenSettled(
            [this] {
                QAbstractItemView* list = sourceList();
                return mainWindowExposed() && list && list->model()->rowCount() == files_;
            },
            300, [this] { clickStart(); });
        probe_.onTick = [this](qint64 now) { tick(now); };
    }

  private:
    void clickStart() {
        auto* start = topLevel(QStringLiteral("mainWindow"))
                          ->findChild<QPushButton*>(QStringLiteral("startButton"));
        watcher_.start();
        clickNs_ = nowNs();
        new FirstPaint(QStringLiteral("resultsWindow"),
                       [this](qint64 paintNs) { resultsPaintNs_ = paintNs; });
        probe_.start(clickNs_);
        click(*start);
    }

    // The player lives in a module the program loads, so it is found by its class name
    // and asked through its properties, linking nothing of Qt Multimedia.
    static bool playing(const QWidget& results) {
        for (const QObject* child : results.findChildren<QObject*>()) {
            if (qstrcmp(child->metaObject()->className(), "QMediaPlayer") != 0)
                continue;
            constexpr int kPlayingState = 1; // QMediaPlayer::PlayingState
            return child->property("playbackState").toInt() == kPlayingState;
        }
        return false;
    }

    void tick(qint64 now) {
        if (resultsPaintNs_ == 0)
            return;
        QWidget* results = topLevel(QStringLiteral("resultsWindow"));
        if (playingNs_ == 0 && results && playing(*results))
            playingNs_ = now;
        // A player that never starts still ends the measure, without a playing moment.
        if (playingNs_ != 0 || now - resultsPaintNs_ > 15000 * kMs)
            finish(*results);
    }

    void finish(QWidget& results) {
        probe_.stop();
        const std::vector<ToolWatcher::Tool> tools = watcher_.stop();
        qint64 lastToolEndNs = 0;
        for (const ToolWatcher::Tool& tool : tools)
            lastToolEndNs = std::max(lastToolEndNs, tool.endNs);
        const auto* list = results.findChild<QTreeWidget*>(QStringLiteral("resultsList"));
        const Figures figures = Figures{{"click_ns", clickNs_},
                                        {"results_paint_ns", resultsPaintNs_},
                                        {"playing_ns", playingNs_},
                                        {"last_tool_end_ns", lastToolEndNs},
                                        {"tools", qint64(tools.size())},
                                        {"result_rows", list ? list->topLevelItemCount() : -1},
                                        {"vm_hwm_kb", statusKb("VmHWM")}} +
                                probe_.figures("gap");
        QByteArray toolLines;
        for (const ToolWatcher::Tool& tool : tools) {
            QByteArray words = tool.commandLine;
            if (words.endsWith('\0'))
                words.chop(1);
            toolLines += "tool " + words.replace('\0', '\x1f') + '\n';
        }
        writeReport(figures, toolLines);
        // Closing the results window ends the program as a user's closing would.
        QTimer::singleShot(0, &results, &QWidget::close);
    }

    int files_;
    LoopProbe probe_;
    ToolWatcher watcher_;
    qint64 clickNs_ = 0, resultsPaintNs_ = 0, playingNs_ = 0;
};

// Scan mode: once the window has settled, click "Add All FLAC File(s) In Folder", answer
// the folder picker with the tree and measure until its last row is listed: the time,
// the moment each tenth of the rows was in, the memory grown and the event loop's gaps.
class ScanInstruments : public QObject {
  public:
    ScanInstruments(QString folder, int rows) : folder_(std::move(folder)), rows_(rows) {
        // The window's first seconds (the results window prepared after the first paint)
        // are not part of the scan.
        new WhenSettled(mainWindowExposed, 1500, [this] { clickAddFolder(); });
        connect(&picker_, &QTimer::timeout, this, &ScanInstruments::answerPicker);
    }

  private:
    void clickAddFolder() {
        QAbstractItemModel* rows = sourceList()->model();
        connect(rows, &QAbstractItemModel::rowsInserted, this, [this, rows] {
            const int count = rows->rowCount();
            while (tenthsNs_.size() < 10 && count >= rows_ * qint64(tenthsNs_.size() + 1) / 10)
                tenthsNs_.push_back(nowNs());
            if (count == rows_ && endNs_ == 0)
                finish();
        });
        picker_.start(10);
        click(*topLevel(QStringLiteral("mainWindow"))
                   ->findChild<QPushButton*>(QStringLiteral("addFolderButton")));
    }

    // The picker is the program's own folder dialog: its folder is the tree's parent and
    // the tree's name is typed, as a user picks it.
    void answerPicker() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        picker_.stop();
        const QFileInfo tree(folder_);
        dialog->setDirectory(tree.absolutePath());
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(tree.fileName());
        else
            dialog->setDirectory(folder_);
        rssBeforeKb_ = statusKb("VmRSS");
        cpuBeforeUs_ = cpuUs();
        answerNs_ = nowNs();
        probe_.start(answerNs_);
        static_cast<QDialog*>(dialog)->accept(); // the dialog's own accept, as its button
    }

    void finish() {
        endNs_ = nowNs();
        const qint64 cpuAfterUs = cpuUs();
        probe_.stop();
        Figures figures{{"answer_ns", answerNs_},        {"cpu_us", cpuAfterUs - cpuBeforeUs_},
                        {"last_row_ns", endNs_},         {"rows", rows_},
                        {"rss_before_kb", rssBeforeKb_}, {"rss_after_kb", statusKb("VmRSS")},
                        {"vm_hwm_kb", statusKb("VmHWM")}};
        for (size_t i = 0; i < tenthsNs_.size(); ++i)
            figures.append({"tenth" + QByteArray::number(int(i + 1)) + "_ns", tenthsNs_[i]});
        writeReport(figures + probe_.figures("gap"));
        endNow();
    }

    QString folder_;
    int rows_;
    QTimer picker_;
    LoopProbe probe_;
    std::vector<qint64> tenthsNs_;
    qint64 answerNs_ = 0, endNs_ = 0, rssBeforeKb_ = 0, cpuBeforeUs_ = 0;
};

int filesGiven = 0;
LoopProbe* startupProbe = nullptr;

void installInstruments() {
    const QByteArray mode = qgetenv(kModeVariable);
    if (mode.isEmpty())
        return;
    if (mode == kRunMode) {
        new RunInstruments(filesGiven);
    } else if (mode == kScanMode) {
        new ScanInstruments(qEnvironmentVariable(kScanFolderVariable),
                            qEnvironmentVariableIntValue(kScanRowsVariable));
    } else {
        startupProbe = new LoopProbe;
        watchStartup(mode, QStringLiteral("mainWindow"), *startupProbe);
    }
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installInstruments)

} // namespace windowbench

int main(int argc, char** argv) {
    windowbench::filesGiven = argc - 1;
    return ondavellMain(argc, argv);
}
