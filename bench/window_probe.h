#pragma once
// The low-cost instruments shared by the program under measure (window_run_child.cpp) and
// the bare Qt window it is compared with (bare_window.cpp): the shared clock, the report
// file, the event loop's gaps and the first paint of a window. Header-only, Qt Widgets
// alone, so that the bare window links nothing of the program.

#include <QApplication>
#include <QFile>
#include <QList>
#include <QPair>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace windowbench {

// The CPU time the calling thread has used: a gap in which the window's thread itself
// worked, not one in which it waited for a core on a busy machine.
inline qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The CPU time (user and system, every thread) the process has used since its exec.
inline qint64 processCpuUs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000 +
           usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

// Both processes read the same monotonic clock, so moments compare across them.
inline qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Set only in the measured process's environment: what to measure, and where to report.
inline constexpr char kModeVariable[] = "BENCH_WINDOW_MODE";
inline constexpr char kReportVariable[] = "BENCH_WINDOW_REPORT";
// Set for the bare window: it shows one caption, so it too loads the font database.
inline constexpr char kBareTextVariable[] = "BENCH_BARE_TEXT";

// The modes.
inline constexpr char kRunMode[] = "run";         // files given as arguments: click, measure
inline constexpr char kStartupMode[] = "startup"; // until the first paint, then end at once
inline constexpr char kSettleMode[] = "settle";   // the event loop's first seconds after it
inline constexpr char kScanMode[] = "scan";       // a folder tree through the folder button

// How long the settle mode watches the event loop after the first paint.
inline constexpr qint64 kSettleNs = 5'000'000'000;

using Figures = QList<QPair<QByteArray, qint64>>;

// The report: one "key value" line per figure, then any further lines.
inline void writeReport(const Figures& figures, const QByteArray& extra = {}) {
    QFile report(qEnvironmentVariable(kReportVariable));
    if (!report.open(QIODevice::WriteOnly))
        return;
    for (const auto& [key, value] : figures)
        report.write(key + ' ' + QByteArray::number(value) + '\n');
    report.write(extra);
}

// "VmHWM", "VmRSS": kB from /proc/self/status.
inline qint64 statusKb(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The shared libraries the process has mapped, by path, as "library <path>" report lines.
inline QByteArray mappedLibraries() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> paths;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        const QByteArray path = slash < 0 ? QByteArray() : line.mid(slash);
        if (path.contains(".so") && !paths.contains(path))
            paths << path;
    }
    QByteArray lines;
    for (const QByteArray& path : paths)
        lines += "library " + path + '\n';
    return lines;
}

// Ends the measured process at once, as a report is written: nothing after the moment
// measured may compete with the next launch for the two cores.
[[noreturn]] inline void endNow() {
    std::_Exit(0);
}

// The event loop's gaps, at little cost: a timer that asks to be woken every few
// milliseconds notes the time between its deliveries. A gap far above the period is the
// loop held up by work; the period itself is the floor of every gap. (A 1 ms timer cost
// the program a noticeable share of a core; at 5 ms the probe costs a few microseconds
// two hundred times a second.)
class LoopProbe : public QObject {
  public:
    static constexpr int kPeriodMs = 5;

    LoopProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        gapsUs_.reserve(1 << 16);
    }

    // Gaps count from `fromNs` on (a moment already past, such as a first paint).
    void start(qint64 fromNs) {
        lastNs_ = fromNs;
        lastCpuNs_ = threadCpuNs();
        longestCpuUs_ = 0;
        gapsUs_.clear();
        longestUs_ = 0;
        longestAtNs_ = fromNs;
        timer_.start(kPeriodMs);
    }
    void stop() { timer_.stop(); }
    // Runs after each delivery with its moment.
    std::function<void(qint64)> onTick;

    // "<prefix>_max_us", its moment, the median, the 99th percentile, the gaps above 20
    // and 50 ms, the time spent in those above 50 ms, and the most CPU time the thread
    // used within one gap (its own longest stall, whatever the machine's load).
    Figures figures(const QByteArray& prefix) const {
        std::vector<qint64> gaps = gapsUs_;
        std::sort(gaps.begin(), gaps.end());
        const auto percentile = [&gaps](double share) {
            return gaps.empty() ? 0 : gaps[std::min(gaps.size() - 1, size_t(share * gaps.size()))];
        };
        const auto over = [&gaps](qint64 us) {
            return qint64(gaps.end() - std::upper_bound(gaps.begin(), gaps.end(), us));
        };
        return {{prefix + "_max_us", longestUs_},
                {prefix + "_max_at_ns", longestAtNs_},
                {prefix + "_p50_us", percentile(0.50)},
                {prefix + "_p99_us", percentile(0.99)},
                {prefix + "_over_20ms", over(20000)},
                {prefix + "_over_50ms", over(50000)},
                {prefix + "_stalled_us", stalledUs(gaps, 50000)},
                {prefix + "_ticks", qint64(gaps.size())},
                {prefix + "_cpu_max_us", longestCpuUs_}};
    }

  private:
    // The time spent in gaps above `us`: a freeze cut into pieces by a few deliveries.
    static qint64 stalledUs(const std::vector<qint64>& gaps, qint64 us) {
        qint64 sum = 0;
        for (const qint64 gap : gaps)
            sum += gap > us ? gap : 0;
        return sum;
    }

    void tick() {
        const qint64 now = nowNs();
        const qint64 gap = (now - lastNs_) / 1000;
        const qint64 cpuNs = threadCpuNs();
        longestCpuUs_ = std::max(longestCpuUs_, (cpuNs - lastCpuNs_) / 1000);
        lastCpuNs_ = cpuNs;
        gapsUs_.push_back(gap);
        if (gap > longestUs_) {
            longestUs_ = gap;
            longestAtNs_ = lastNs_;
        }
        lastNs_ = now;
        if (onTick)
            onTick(now);
    }

    QTimer timer_;
    std::vector<qint64> gapsUs_;
    qint64 lastNs_ = 0, longestUs_ = 0, longestAtNs_ = 0, lastCpuNs_ = 0, longestCpuUs_ = 0;
};

// Sees the first paint event of a top-level window of the given object name (or of any
// widget inside it), through an application-wide filter that looks only at paints.
class FirstPaint : public QObject {
  public:
    FirstPaint(QString windowName, std::function<void(qint64)> painted)
        : windowName_(std::move(windowName)), painted_(std::move(painted)) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->objectName() == windowName_) {
            const qint64 now = nowNs();
            qApp->removeEventFilter(this);
            painted_(now);
        }
        return false;
    }

  private:
    QString windowName_;
    std::function<void(qint64)> painted_;
};

// How many of Qt's image-format plugins the process has loaded (/proc/self/maps).
inline qint64 imageFormatPlugins() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QList<QByteArray> loaded;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (const qsizetype at = line.indexOf("/imageformats/");
            at >= 0 && !loaded.contains(line.mid(at)))
            loaded << line.mid(at);
    return loaded.size();
}

// The start-up modes, the same for the program and the bare window: `startup` reports the
// first paint and ends; `settle` watches the event loop for five seconds after it, and
// tells the libraries mapped at the first paint and the resident memory at the end.
inline bool watchStartup(const QByteArray& mode, const QString& windowName, LoopProbe& probe) {
    if (mode == kStartupMode) {
        new FirstPaint(windowName, [](qint64 paintNs) {
            writeReport({{"first_paint_ns", paintNs},
                         {"cpu_us", processCpuUs()},
                         {"imageformat_plugins", imageFormatPlugins()}});
            endNow();
        });
        return true;
    }
    if (mode == kSettleMode) {
        new FirstPaint(windowName, [&probe](qint64 paintNs) {
            const QByteArray libraries = mappedLibraries();
            probe.onTick = [&probe, paintNs, libraries](qint64 now) {
                if (now - paintNs < kSettleNs)
                    return;
                writeReport(Figures{{"first_paint_ns", paintNs},
                                    {"settle_rss_kb", statusKb("VmRSS")},
                                    {"paint_libraries", libraries.count('\n')}} +
                                probe.figures("settle"),
                            libraries);
                endNow();
            };
            probe.start(paintNs);
        });
        return true;
    }
    return false;
}

} // namespace windowbench
