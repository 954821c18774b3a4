// The real program in its real windows under Xvfb (a free display, a throwaway user, a
// copy of the application folder with its ffmpeg and lame), started afresh for every
// measure, so that every run meets the first results window of a session.
//
//   bench_window_run [--files 20] [--seconds 5] [--rounds 3] [--app build/app]
//       clicks "Start Converting" over generated FLAC files, alternating with a shell script
//       of the very command lines the program ran; odd rounds with the media cache removed
//   bench_window_run --memory [--app build/app]
//       the program's own peak memory (VmHWM) over 200 and over 10 one-second files
//   bench_window_run --startup 5 [--app build/app]
//       launch to the first paint of the main window, alternating with a bare Qt window

#include "support/test_env.h"
#include "window_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>

namespace {

using windowbench::nowNs;

struct Options {
    int files = 20;
    double seconds = 5.0;
    int rounds = 3;
    int startupRuns = 0;
    bool memory = false;
    QString app;
};

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(' ', 0, 0)
                                          : QStringLiteral("?");
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// What a child left behind: its figures, and the command lines of the tools it ran.
struct Report {
    std::map<QByteArray, qint64> figures;
    QList<QList<QByteArray>> tools;
    qint64 launchNs = 0;
    bool complete = false;

    qint64 operator[](const char* key) const {
        const auto found = figures.find(key);
        return found == figures.end() ? 0 : found->second;
    }
    double msBetween(const char* from, const char* to) const {
        return ((*this)[to] - (*this)[from]) / 1e6;
    }
};

// A throwaway user (home, settings with the splash switched off, caches, temporary
// folder), a copy of the application folder holding this program, and an X display.
class Session {
  public:
    bool open(const QString& builtApp) {
        root_ = dir_.path();
        for (const char* folder : {"home", "config", "cache", "state", "runtime", "temp"})
            QDir().mkpath(root_ + QLatin1Char('/') + QLatin1String(folder));
        QFile::setPermissions(root_ + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        testenv::writeFile(root_ + QStringLiteral("/config/Brastovel.ini"),
                           "[Ondavell]\nShowAgain=1\n");
        // The program finds its tools beside itself, so it runs from a copy of the folder.
        app_ = root_ + QStringLiteral("/app");
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), builtApp, app_}) != 0 ||
            !QFile::copy(QCoreApplication::applicationFilePath(), program()))
            return false;
        QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        xvfb_.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-dpi"),
                     QStringLiteral("96"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        while (!xvfb_.canReadLine() && xvfb_.waitForReadyRead(20000)) {
        }
        display_ = QStringLiteral(":") + QString::fromLatin1(xvfb_.readLine()).trimmed();
        return display_.size() > 1;
    }
    ~Session() {
        xvfb_.kill();
        xvfb_.waitForFinished();
    }

    QString program() const { return app_ + QStringLiteral("/ondavell-bench"); }
    QString temp() const { return root_ + QStringLiteral("/temp"); }
    QString path(const QString& name) const { return root_ + QLatin1Char('/') + name; }
    void dropMediaCache() const {
        QDir(root_ + QStringLiteral("/cache/gstreamer-1.0")).removeRecursively();
    }

    QProcessEnvironment environment(const char* mode) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "GST_REGISTRY", "GST_REGISTRY_1_0",
                                 "DBUS_SESSION_BUS_ADDRESS", "ONDAVELL_SHORT_SPLASH"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), path(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("TEMP"), temp());
        // The program opens its home page once in a hundred starts.
        env.insert(QStringLiteral("BROWSER"), QStringLiteral("true"));
        env.insert(QLatin1String(windowbench::kModeVariable), QLatin1String(mode));
        env.insert(QLatin1String(windowbench::kReportVariable), path(QStringLiteral("report")));
        return env;
    }

    // Runs this program as the child in `mode` and reads its report.
    Report runChild(const char* mode, const QStringList& arguments) const {
        const QString reportPath = path(QStringLiteral("report"));
        QFile::remove(reportPath);
        QProcess child;
        child.setProcessEnvironment(environment(mode));
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setStandardInputFile(QProcess::nullDevice());
        Report report;
        report.launchNs = nowNs();
        child.start(program(), arguments);
        if (!child.waitForFinished(600000))
            child.kill();
        child.waitForFinished();
        const QByteArray output = child.readAll();
        QFile file(reportPath);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                const QByteArray key = line.left(line.indexOf(' '));
                if (key == "tool")
                    report.tools << line.mid(5).split('\x1f');
                else if (!key.isEmpty())
                    report.figures[key] = line.mid(key.size() + 1).toLongLong();
            }
        }
        report.complete = !report.figures.empty();
        if (!report.complete || qEnvironmentVariableIsSet("BENCH_DEBUG"))
            std::fprintf(stderr, "%s run output:\n%s\n", mode, output.constData());
        return report;
    }

  private:
    QTemporaryDir dir_;
    QString root_, app_, display_;
    QProcess xvfb_;
};

QByteArray quoted(QByteArray word) {
    return '\'' + word.replace("'", "'\\''") + '\'';
}

// The tools' command lines, back to back, with every path of the program's temporary
// folder moved into the script's own folder, which one mkdir makes first.
QByteArray scriptOf(const Report& run, const QString& programTemp, const QString& scriptFolder) {
    const QByteArray from = programTemp.toLocal8Bit(), to = scriptFolder.toLocal8Bit();
    QList<QByteArray> folders, lines;
    for (const QList<QByteArray>& tool : run.tools) {
        QList<QByteArray> words;
        for (QByteArray word : tool) {
            if (word.startsWith(from)) {
                word = to + word.mid(from.size());
                const QByteArray folder = quoted(word.left(word.lastIndexOf('/')));
                if (!folders.contains(folder))
                    folders << folder;
            }
            words << quoted(word);
        }
        lines << words.join(' ') + " </dev/null >/dev/null 2>&1\n";
    }
    return "set -e\nmkdir -p " + folders.join(' ') + '\n' + lines.join();
}

double runScript(const QString& scriptPath, const QString& scriptFolder) {
    QDir(scriptFolder).removeRecursively();
    QProcess shell;
    const qint64 start = nowNs();
    shell.start(QStringLiteral("sh"), {scriptPath});
    shell.waitForFinished(-1);
    const double seconds = (nowNs() - start) / 1e9;
    if (shell.exitCode() != 0)
        std::fprintf(stderr, "the script failed\n");
    QDir(scriptFolder).removeRecursively();
    return seconds;
}

QStringList makeSources(const QString& folder, int files, double seconds) {
    QDir().mkpath(folder);
    QStringList sources;
    for (int i = 1; i <= files; ++i) {
        const QString path =
            folder + QStringLiteral("/track %1.flac").arg(i, 3, 10, QLatin1Char('0'));
        if (!testenv::makeFlac(path, seconds))
            return {};
        sources << path;
    }
    return sources;
}

bool converted(const Report& run, int files) {
    if (run.complete && run["result_rows"] == files && run["tools"] == 2 * files)
        return true;
    std::fprintf(stderr, "the run fell short: %lld of %d results, %lld tools\n",
                 static_cast<long long>(run["result_rows"]), files,
                 static_cast<long long>(run["tools"]));
    return false;
}

int windowRuns(const Options& options, Session& session) {
    const QStringList sources =
        makeSources(session.path(QStringLiteral("flac")), options.files, options.seconds);
    if (sources.isEmpty())
        return 1;
    const QString load = loadAverage();
    const QString scriptPath = session.path(QStringLiteral("run.sh"));
    const QString scriptFolder = session.path(QStringLiteral("script"));
    std::printf("window run: %d x %.0f s FLAC, click on Start Converting until the results "
                "window plays; a script of the same lines after each run\n",
                options.files, options.seconds);
    std::printf("run  media cache  click->results  script  ratio  tools end->results  "
                "longest gap  p50 gap  p99 gap  gaps>20ms  click->playing\n");
    std::vector<double> ratios, afterTools, clickMs, scriptMs;
    std::map<bool, std::vector<double>> longest, p99;
    for (int run = 0; run < 2 * options.rounds; ++run) {
        const bool cold = run % 2 == 0;
        if (cold)
            session.dropMediaCache();
        const Report report = session.runChild(windowbench::kRunMode, sources);
        if (!converted(report, options.files))
            return 1;
        if (run == 0) {
            const QByteArray script = scriptOf(report, session.temp(), scriptFolder);
            testenv::writeFile(scriptPath, script);
            if (qEnvironmentVariableIsSet("BENCH_DEBUG"))
                std::fprintf(stderr, "script:\n%s", script.constData());
        }
        const double script = runScript(scriptPath, scriptFolder);
        const double click = report.msBetween("click_ns", "results_paint_ns");
        const double afterLastTool = report.msBetween("last_tool_end_ns", "results_paint_ns");
        const double playing =
            report["playing_ns"] ? report.msBetween("click_ns", "playing_ns") : -1;
        ratios.push_back(click / 1000 / script);
        afterTools.push_back(afterLastTool);
        clickMs.push_back(click);
        scriptMs.push_back(script * 1000);
        longest[cold].push_back(report["gap_max_us"] / 1000.0);
        p99[cold].push_back(report["gap_p99_us"] / 1000.0);
        std::printf(
            "%3d  %-11s  %11.0f ms  %4.2f s  %5.3f  %15.0f ms  %8.1f ms  %4.1f ms  %4.1f ms "
            "%10lld  %11.0f ms\n",
            run + 1, cold ? "cold" : "warm", click, script, ratios.back(), afterLastTool,
            longest[cold].back(), report["gap_p50_us"] / 1000.0, p99[cold].back(),
            static_cast<long long>(report["gaps_over_20ms"]), playing);
        std::fflush(stdout);
    }
    const QString loads = QStringLiteral("load %1 -> %2").arg(load, loadAverage());
    std::printf("%s\n", qPrintable(loads));
    for (const bool cold : {true, false}) {
        const auto& runs = longest[cold];
        std::printf("RESULT|longest event-loop gap, click to playing results, %s "
                    "cache|%.0f ms (median %.0f, p99 %.0f ms)|aim <= 20 ms; %d runs, %s\n",
                    cold ? "cold" : "warm", *std::max_element(runs.begin(), runs.end()),
                    median(runs), median(p99[cold]), int(runs.size()), qPrintable(loads));
    }
    std::printf("RESULT|results window after the last tool ends|median %.0f ms (%.0f to %.0f "
                "ms)|aim <= 50 ms\n",
                median(afterTools), *std::min_element(afterTools.begin(), afterTools.end()),
                *std::max_element(afterTools.begin(), afterTools.end()));
    std::printf("RESULT|click to visible results, %d x %.0f s FLAC, real window|median ratio %.3f "
                "(%.3f to %.3f), %.2f s|same lines by a shell script: %.2f s; aim <= 1.05\n",
                options.files, options.seconds, median(ratios),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), median(clickMs) / 1000,
                median(scriptMs) / 1000);
    return 0;
}

int peakMemory(Session& session) {
    const QString load = loadAverage();
    qint64 peakKb[2] = {};
    const int counts[2] = {200, 10};
    for (int i = 0; i < 2; ++i) {
        const QStringList sources =
            makeSources(session.path(QStringLiteral("flac%1").arg(counts[i])), counts[i], 1.0);
        const Report report = session.runChild(windowbench::kRunMode, sources);
        if (sources.isEmpty() || !converted(report, counts[i]))
            return 1;
        peakKb[i] = report["vm_hwm_kb"];
    }
    std::printf("peak memory (VmHWM of the program): 200 files %lld kB, 10 files %lld kB, load "
                "%s -> %s\n",
                static_cast<long long>(peakKb[0]), static_cast<long long>(peakKb[1]),
                qPrintable(load), qPrintable(loadAverage()));
    std::printf("RESULT|peak memory (VmHWM), 200 x 1 s files in the window|%lld "
                "MB|10 files: %lld MB\n",
                static_cast<long long>(peakKb[0] / 1024), static_cast<long long>(peakKb[1] / 1024));
    return 0;
}

int startupTime(const Options& options, Session& session) {
    const QString load = loadAverage();
    std::vector<double> ours, bare;
    // One untimed start of each first, so that both find the libraries in the page cache.
    for (int run = -1; run < options.startupRuns; ++run) {
        for (const char* mode : {windowbench::kStartupMode, windowbench::kBareMode}) {
            const Report report = session.runChild(mode, {});
            if (!report.complete)
                return 1;
            const double ms = (report["first_paint_ns"] - report.launchNs) / 1e6;
            if (run >= 0)
                (mode == windowbench::kBareMode ? bare : ours).push_back(ms);
        }
    }
    std::printf("start-up to first paint: program %.0f ms, bare Qt window %.0f ms, median of "
                "%d alternating launches, load %s -> %s\n",
                median(ours), median(bare), options.startupRuns, qPrintable(load),
                qPrintable(loadAverage()));
    std::printf("RESULT|start-up to first paint of the main window (splash off)|%.0f ms|bare Qt "
                "window %.0f ms\n",
                median(ours), median(bare));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (windowbench::isChild())
        return windowbench::runChild(argc, argv);
    QCoreApplication application(argc, argv);
    Options options;
    options.app = QCoreApplication::applicationDirPath() + QStringLiteral("/../app");
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        const QString value = arguments.value(i + 1);
        if (name == QStringLiteral("--memory")) {
            options.memory = true;
            continue;
        }
        ++i;
        if (name == QStringLiteral("--files"))
            options.files = value.toInt();
        else if (name == QStringLiteral("--seconds"))
            options.seconds = value.toDouble();
        else if (name == QStringLiteral("--rounds"))
            options.rounds = value.toInt();
        else if (name == QStringLiteral("--startup"))
            options.startupRuns = value.toInt();
        else if (name == QStringLiteral("--app"))
            options.app = value;
    }
    Session session;
    if (!session.open(QDir(options.app).absolutePath())) {
        std::fprintf(stderr, "cannot set up the application folder or Xvfb\n");
        return 1;
    }
    if (options.memory)
        return peakMemory(session);
    if (options.startupRuns > 0)
        return startupTime(options, session);
    return windowRuns(options, session);
}
