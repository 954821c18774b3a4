// The real program in its real windows under Xvfb with a window manager (a display
// checked free, a throwaway user, a copy of the application folder with its ffmpeg and
// lame), started afresh for every measure, so that every run meets the first seconds
// and the first results window of a session. Every comparison alternates its two sides.
//
//   bench_window_run [--rounds 3] [--files 20] [--seconds 5] [--app build/app]
//       clicks "Start Converting" over generated FLAC files, each run paired with a shell
//       script of the very command lines the program ran; runs alternate between a cold
//       and a warm media cache
//   bench_window_run --memory
//       the program's own peak memory (VmHWM) over 200 and over 10 one-second files
//   bench_window_run --startup 7 [--cold-look]
//       launch to the first paint of the main window, pairs with a bare Qt window; with
//       --cold-look the program's own cache (its measured look) is dropped before each
//       launch
//   bench_window_run --settle 3
//       the event loop's longest gap in the first 5 s after the first paint, cold and warm
//       media cache, each run paired with the bare Qt window's
//   bench_window_run --scan 200000 [--pairs 5] [--against OTHER_BENCH_PROGRAM]
//       a folder tree through "Add All FLAC File(s) In Folder", pairs with find (wall and
//       CPU time); with --against, another build's bench_program scans first in each pair

#include "support/test_env.h"
#include "window_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using windowbench::nowNs;

// Options are filled from the command line in main. A zero in startupPairs, settleRounds or
// scanFiles leaves that mode off, and main tries the modes in a fixed order. With no mode flag,
// the defaults give the window run: 20 files of 5 s each, over 3 rounds.
struct Options {
    int files = 20;
    double seconds = 5.0;
    int rounds = 3;
    int startupPairs = 0;
    int settleRounds = 0;
    int scanFiles = 0;
    int pairs = 5;
    bool memory = false;
    bool coldLook = false;
    bool bareText = false;
    QString app;
    QString against; // another build's bench_program, measured in turn (the scan)
};

// Takes the first field of /proc/loadavg, the one-minute load average. It gives "?" when the file
// cannot be opened. Each mode prints this before and after its runs, so a busy machine shows up
// beside the figures.
QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(' ', 0, 0)
                                          : QStringLiteral("?");
}

// The vector is taken by value, so sorting leaves the caller's series in run order. Example: {3,
// 1, 2} sorts to {1, 2, 3} and gives the middle value 2. {4, 1, 3, 2} sorts to {1, 2, 3, 4} and
// gives (2 + 3) / 2 = 2.5. An empty series gives 0, so a mode with no timed runs prints zeros.
double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// An empty series gives 0, as median does, so the RESULT lines can always be printed.
double largest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double smallest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// What a measured process left behind: its figures, and the command lines of the tools
// it ran.
struct Report {
    // Maps each key of a "key value" report line to its integer. Most keys end in _ns (stamps),
    // _us (durations) or _kb (memory).
    std::map<QByteArray, qint64> figures;
    // Holds one entry per "tool" line of the report: that tool's command line as separate words,
    // in the order the program ran them.
    QList<QList<QByteArray>> tools;
    QList<QByteArray> libraries; // mapped at the first paint (settle mode)
    qint64 launchNs = 0;
    // Set by run() when the report gave at least one figure. The modes stop with exit code 1 when
    // it is false.
    bool complete = false;

    // A key the report lacks reads as 0. Callers rely on this, as windowRuns does with playing_ns,
    // where 0 means the moment never came.
    qint64 operator[](const QByteArray& key) const {
        const auto found = figures.find(key);
        return found == figures.end() ? 0 : found->second;
    }
    // Subtracts two nanosecond stamps and gives milliseconds. Example: click_ns 1,000,000,000 and
    // results_paint_ns 3,500,000,000 give 2500 ms. A missing stamp counts as 0, which makes the
    // result meaningless.
    double msBetween(const char* from, const char* to) const {
        return ((*this)[to] - (*this)[from]) / 1e6;
    }
    // Used for the _us figures: 2500 us gives 2.5 ms.
    double ms(const QByteArray& key) const { return (*this)[key] / 1000.0; }
};

// A display nobody uses: neither its socket nor its lock file exists.
bool displayFree(int number) {
    // Only the filesystem is checked. A server that takes the number between this check and Xvfb's
    // start is caught in startDisplay, because that Xvfb then exits.
    return !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
           !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number));
}

// A throwaway user (home, settings with the splash switched off, caches, temporary
// folder), a copy of the application folder holding the measured program, and an X
// display of its own with a window manager.
class Session {
  public:
    // `other`, when given, is a second program (another build's bench_program) that runs
    // from the same folder.
    bool open(const QString& builtApp, const QString& other = {}) {
        // root_ is the temporary folder. QTemporaryDir removes it with the Session. The six
        // subfolders become HOME and the XDG folders in environment().
        root_ = dir_.path();
        for (const char* folder : {"home", "config", "cache", "state", "runtime", "temp"})
            QDir().mkpath(root_ + QLatin1Char('/') + QLatin1String(folder));
        // The runtime folder is made owner-only, which the XDG base directory rules ask of
        // XDG_RUNTIME_DIR.
        QFile::setPermissions(root_ + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The settings file goes under the folder that XDG_CONFIG_HOME will point to. It is
        // written once, before any launch, so every run starts from the same settings.
        testenv::writeFile(root_ + QStringLiteral("/config/Brastovel.ini"),
                           "[Ondavell]\nShowAgain=1\n");
        // The program finds its tools beside itself, so it runs from a copy of the folder.
        app_ = root_ + QStringLiteral("/app");
        // bench_program and bench_bare_window are looked for beside this bench executable.
        const QString benchFolder = QCoreApplication::applicationDirPath();
        bare_ = benchFolder + QStringLiteral("/bench_bare_window");
        // The three checks short-circuit in order: copy the app folder, copy bench_program into it
        // as the measured program, then confirm the bare window exists. cp -a keeps the folder's
        // modes and links. The bare window is run from where it lies, not copied.
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), builtApp, app_}) != 0 ||
            !QFile::copy(benchFolder + QStringLiteral("/bench_program"), program()) ||
            !QFileInfo(bare_).isExecutable()) {
            std::fprintf(stderr, "cannot copy %s with bench_program, or no bench_bare_window\n",
                         qPrintable(builtApp));
            return false;
        }
        // Gives the copied program owner execute permission so that it can be started from the
        // copy.
        QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The other build's program lands in the same copied folder, so it runs beside the same
        // tools as the measured one.
        if (!other.isEmpty() && !QFile::copy(other, otherProgram())) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(other));
            return false;
        }
        // The display has to come first, because the window manager's environment carries the
        // DISPLAY set by startDisplay.
        return startDisplay() && startWindowManager();
    }
    // The window manager is stopped before Xvfb. Each process gets 3 s to end on terminate before
    // it is killed, and the final wait reaps it. dir_, declared first, is destroyed last, so the
    // folder outlives both processes.
    ~Session() {
        for (QProcess* process : {&windowManager_, &xvfb_}) {
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
            process->waitForFinished();
        }
    }

    QString program() const { return app_ + QStringLiteral("/ondavell-bench"); }
    QString otherProgram() const { return app_ + QStringLiteral("/ondavell-other"); }
    QString bareWindow() const { return bare_; }
    QString temp() const { return root_ + QStringLiteral("/temp"); }
    QString path(const QString& name) const { return root_ + QLatin1Char('/') + name; }
    // Removes the media registry kept under XDG_CACHE_HOME. The next launch has to rebuild it,
    // which is what the "cold" runs measure.
    void dropMediaCache() const {
        QDir(root_ + QStringLiteral("/cache/gstreamer-1.0")).removeRecursively();
    }
    // The program's own cache folder (the look it measured).
    void dropOwnCache() const {
        QDir(root_ + QStringLiteral("/cache/Brastovel")).removeRecursively();
    }

    // A null mode gives the environment for helpers such as openbox and xprop. It has the display
    // and the throwaway folders, but no report variables.
    QProcessEnvironment environment(const char* mode) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Variables inherited from the desktop that could send the child to another display or
        // platform, or keep its media registry outside the dropped cache folder, are removed.
        for (const char* name :
             {"QT_QPA_PLATFORM", "GST_REGISTRY", "GST_REGISTRY_1_0", "DBUS_SESSION_BUS_ADDRESS",
              "ONDAVELL_SHORT_SPLASH", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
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
        // The mode tells the child which measure to take, and the report path tells it where to
        // write the "key value" lines that run() reads.
        if (mode) {
            env.insert(QLatin1String(windowbench::kModeVariable), QLatin1String(mode));
            env.insert(QLatin1String(windowbench::kReportVariable), path(QStringLiteral("report")));
        }
        return env;
    }

    // Runs `executable` in `mode` and reads its report.
    Report run(const QString& executable, const char* mode, const QStringList& arguments,
               const QProcessEnvironment& extra = {}) const {
        // The old report is deleted first. A child that writes nothing then leaves no figures from
        // the previous run, and complete stays false.
        const QString reportPath = path(QStringLiteral("report"));
        QFile::remove(reportPath);
        QProcessEnvironment env = environment(mode);
        // Variables in extra override those of the base environment with the same name.
        for (const QString& name : extra.keys())
            env.insert(name, extra.value(name));
        QProcess child;
        child.setProcessEnvironment(env);
        // Output is merged and read only after exit. It is printed only when the report is empty
        // or BENCH_DEBUG is set.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setStandardInputFile(QProcess::nullDevice());
        Report report;
        // The stamp is taken just before start, so start-up times include process creation.
        // startupTime subtracts it from the child's first_paint_ns, so both must come from the
        // same clock as nowNs.
        report.launchNs = nowNs();
        child.start(executable, arguments);
        // A child gets ten minutes. After a kill, the second wait reaps it before its output and
        // report are read.
        if (!child.waitForFinished(600000))
            child.kill();
        child.waitForFinished();
        const QByteArray output = child.readAll();
        QFile file(reportPath);
        if (file.open(QIODevice::ReadOnly)) {
            // There are three line forms. "tool " is followed by words separated by 0x1f, and
            // mid(5) skips those five characters. "library " is followed by a path, and mid(8)
            // skips that prefix. Otherwise the line is "key value": "gap_max_us 12345" stores
            // 12345 under gap_max_us. Empty lines give an empty key and are skipped, and a
            // repeated key keeps its last value.
            for (const QByteArray& line : file.readAll().split('\n')) {
                const QByteArray key = line.left(line.indexOf(' '));
                if (key == "tool")
                    report.tools << line.mid(5).split('\x1f');
                else if (key == "library")
                    report.libraries << line.mid(8);
                else if (!key.isEmpty())
                    report.figures[key] = line.mid(key.size() + 1).toLongLong();
            }
        }
        // Tool or library lines alone do not make a report complete; it needs at least one figure.
        report.complete = !report.figures.empty();
        if (!report.complete || qEnvironmentVariableIsSet("BENCH_DEBUG"))
            std::fprintf(stderr, "%s %s output:\n%s\n",
                         qPrintable(QFileInfo(executable).fileName()), mode, output.constData());
        return report;
    }
    // Passes the source files as arguments in the window and memory runs, and nothing in the
    // start-up and settle runs.
    Report runProgram(const char* mode, const QStringList& arguments = {},
                      const QProcessEnvironment& extra = {}) const {
        return run(program(), mode, arguments, extra);
    }
    // The other program only scans, so it gets no arguments, only the scan variables in extra.
    Report runOther(const char* mode, const QProcessEnvironment& extra) const {
        return run(otherProgram(), mode, {}, extra);
    }

  private:
    // Xvfb on the first display from :90 on that is free; it fails at once when another
    // server took the number meanwhile, and the next one is tried. No reset when a
    // client leaves: a readiness check that left while the window manager was still
    // connecting broke the window manager's connection.
    bool startDisplay() {
        // Tries displays :90 to :189 and skips any number whose socket or lock file is present.
        for (int number = 90; number < 190; ++number) {
            if (!displayFree(number))
                continue;
            xvfb_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            xvfb_.start(QStringLiteral("Xvfb"),
                        {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                         QStringLiteral("-dpi"), QStringLiteral("96"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-noreset")});
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            // Polls for the server's socket every 20 ms. waitForFinished(20) serves as a sleep
            // that returns early if Xvfb exits. An Xvfb that exits leaves the Running state, and
            // the next number is tried.
            xvfb_.waitForStarted();
            while (xvfb_.state() == QProcess::Running && !QFileInfo::exists(socket))
                xvfb_.waitForFinished(20);
            if (xvfb_.state() == QProcess::Running) {
                display_ = QStringLiteral(":%1").arg(number);
                return true;
            }
        }
        std::fprintf(stderr, "no free display for Xvfb\n");
        return false;
    }

    // openbox, as on a desktop: windows are mapped, decorated and focused by a window
    // manager. Ready once it has announced itself on the root window.
    bool startWindowManager() {
        // The window manager and each xprop query get the session's DISPLAY and folders, so they
        // meet the new Xvfb.
        windowManager_.setProcessEnvironment(environment(nullptr));
        windowManager_.setStandardOutputFile(QProcess::nullDevice());
        windowManager_.setStandardErrorFile(QProcess::nullDevice());
        windowManager_.start(QStringLiteral("openbox"), {});
        // Makes up to 500 queries, each followed by a 20 ms sleep, so at least ten seconds pass
        // before giving up. It stops early if openbox exits.
        for (int i = 0; i < 500 && windowManager_.state() != QProcess::NotRunning; ++i) {
            QProcess query;
            query.setProcessEnvironment(environment(nullptr));
            query.setProcessChannelMode(QProcess::MergedChannels);
            query.start(QStringLiteral("xprop"),
                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            query.waitForFinished();
            const QByteArray answer = query.readAll();
            // xprop prints a "window id" only once the window manager has set
            // _NET_SUPPORTING_WM_CHECK on the root window. Before that, it reports the property as
            // not found.
            if (answer.contains("window id"))
                return true;
            if (qEnvironmentVariableIsSet("BENCH_DEBUG"))
                std::fprintf(stderr, "xprop: %s\n", answer.constData());
            QThread::msleep(20);
        }
        std::fprintf(stderr, "openbox did not start on %s\n", qPrintable(display_));
        return false;
    }

    // dir_ is made when the Session is built. The strings stay empty until open() fills them, so
    // every path method needs a successful open() first.
    QTemporaryDir dir_;
    QString root_, app_, bare_, display_;
    QProcess xvfb_, windowManager_;
};

// Quotes for a POSIX shell: each single quote becomes close-quote, escaped quote, reopen. Example:
// it's becomes 'it'\''s'.
QByteArray quoted(QByteArray word) {
    return '\'' + word.replace("'", "'\\''") + '\'';
}

// The tools' command lines, back to back, with every path of the program's temporary
// folder moved into the script's own folder, which one mkdir makes first.
QByteArray scriptOf(const Report& run, const QString& programTemp, const QString& scriptFolder) {
    // Both prefixes are turned into local 8-bit bytes so that they compare with the tools' words
    // as bytes.
    const QByteArray from = programTemp.toLocal8Bit(), to = scriptFolder.toLocal8Bit();
    QList<QByteArray> folders, lines;
    for (const QList<QByteArray>& tool : run.tools) {
        QList<QByteArray> words;
        for (QByteArray word : tool) {
            // Only words that start with the program's temporary folder are moved. Example: with
            // temp /r/temp and script folder /r/script, the word /r/temp/job/a.wav becomes
            // /r/script/job/a.wav. The quoted '/r/script/job' is then added once to the mkdir
            // list.
            if (word.startsWith(from)) {
                word = to + word.mid(from.size());
                const QByteArray folder = quoted(word.left(word.lastIndexOf('/')));
                if (!folders.contains(folder))
                    folders << folder;
            }
            words << quoted(word);
        }
        // Each line reads from /dev/null and throws its output away, so the script's time is not
        // spent writing to the terminal.
        lines << words.join(' ') + " </dev/null >/dev/null 2>&1\n";
    }
    // set -e stops at the first failing line, so the script's exit code is non-zero. timeCommand
    // then gives -1, and runScript reports the failure.
    return "set -e\nmkdir -p " + folders.join(' ') + '\n' + lines.join();
}

// Seconds a command took, or -1 when it failed.
double timeCommand(const QString& program, const QStringList& arguments) {
    // Standard output and input go to the null device, so the command neither waits for input nor
    // fills a pipe buffer.
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    // Wall time runs from just before start to the end of the wait, so process creation is
    // included.
    const qint64 start = nowNs();
    process.start(program, arguments);
    process.waitForFinished(-1);
    const double seconds = (nowNs() - start) / 1e9;
    // A crash and a non-zero exit both give -1. Callers take any negative value as failure.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? seconds : -1;
}

double runScript(const QString& scriptPath, const QString& scriptFolder) {
    // The folder is cleared before the run, so the script's mkdir and outputs start from empty, as
    // a fresh temporary folder would. It is cleared again after, so output files do not build up
    // across pairs.
    QDir(scriptFolder).removeRecursively();
    const double seconds = timeCommand(QStringLiteral("sh"), {scriptPath});
    if (seconds < 0)
        std::fprintf(stderr, "the script failed\n");
    QDir(scriptFolder).removeRecursively();
    return seconds;
}

// The number is padded to three digits ("track 001.flac"), so name order matches number order up
// to 999. Any file that cannot be made empties the whole list, and every caller treats an empty
// list as failure.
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

// A full run has one result row per file and two tool runs per file: 20 files must give 20 rows
// and 40 tools. An incomplete report gives 0 for both and fails.
bool converted(const Report& run, int files) {
    if (run.complete && run["result_rows"] == files && run["tools"] == 2 * files)
        return true;
    std::fprintf(stderr, "the run fell short: %lld of %d results, %lld tools\n",
                 static_cast<long long>(run["result_rows"]), files,
                 static_cast<long long>(run["tools"]));
    return false;
}

// One untimed run first yields the command lines for the shell script. Then 2 × rounds timed runs
// alternate a cold and a warm media cache. Each timed run is followed at once by the script, and
// the pair gives a ratio. Any run that falls short ends the mode with 1.
int windowRuns(const Options& options, Session& session) {
    const QStringList sources =
        makeSources(session.path(QStringLiteral("flac")), options.files, options.seconds);
    if (sources.isEmpty())
        return 1;
    const QString load = loadAverage();
    const QString scriptPath = session.path(QStringLiteral("run.sh"));
    const QString scriptFolder = session.path(QStringLiteral("script"));
    std::printf("window run: %d x %.0f s FLAC, click on Start Converting until the results "
                "window plays; each run paired with a script of the same lines\n",
                options.files, options.seconds);
    // The script's lines come from an untimed first run, which also warms the caches.
    const Report first = session.runProgram(windowbench::kRunMode, sources);
    if (!converted(first, options.files))
        return 1;
    // The script comes from the first run only and is reused unchanged for every pair.
    const QByteArray lines = scriptOf(first, session.temp(), scriptFolder);
    testenv::writeFile(scriptPath, lines);
    if (qEnvironmentVariableIsSet("BENCH_DEBUG"))
        std::fprintf(stderr, "script:\n%s", lines.constData());
    std::printf("pair  media cache  click->results  script  ratio  tools end->results  "
                "longest gap  p50 gap  p99 gap  gaps>20ms  click->playing  own CPU in a gap\n");
    std::vector<double> ratios, afterTools, clickMs, scriptMs;
    std::map<bool, std::vector<double>> longest, p99, ownCpu;
    // Even pair indices are cold and odd ones warm. With 3 rounds that makes 6 runs, 3 of each.
    for (int pair = 0; pair < 2 * options.rounds; ++pair) {
        const bool cold = pair % 2 == 0;
        // Only the program's run follows the drop. The script runs the same tool lines, whatever
        // the cache.
        if (cold)
            session.dropMediaCache();
        const Report report = session.runProgram(windowbench::kRunMode, sources);
        if (!converted(report, options.files))
            return 1;
        // The script runs straight after the program in the same pair, so both sides meet much the
        // same machine load.
        const double script = runScript(scriptPath, scriptFolder);
        const double click = report.msBetween("click_ns", "results_paint_ns");
        const double afterLastTool = report.msBetween("last_tool_end_ns", "results_paint_ns");
        // -1 marks a run whose report had no playing_ns, which reads as 0.
        const double playing =
            report["playing_ns"] ? report.msBetween("click_ns", "playing_ns") : -1;
        // Click time in seconds divided by the script's seconds. Example: 2100 ms against 2.00 s
        // gives 1.05.
        ratios.push_back(click / 1000 / script);
        afterTools.push_back(afterLastTool);
        clickMs.push_back(click);
        scriptMs.push_back(script * 1000);
        // The gap figures are kept apart by cache, so each cache gets its own RESULT line. The
        // ratios and times are pooled over both.
        longest[cold].push_back(report.ms("gap_max_us"));
        p99[cold].push_back(report.ms("gap_p99_us"));
        ownCpu[cold].push_back(report.ms("gap_cpu_max_us"));
        std::printf(
            "%4d  %-11s  %11.0f ms  %4.2f s  %5.3f  %15.0f ms  %8.1f ms  %4.1f ms  %4.1f ms "
            "%10lld  %11.0f ms  %13.1f ms\n",
            pair + 1, cold ? "cold" : "warm", click, script, ratios.back(), afterLastTool,
            longest[cold].back(), report.ms("gap_p50_us"), p99[cold].back(),
            static_cast<long long>(report["gap_over_20ms"]), playing, ownCpu[cold].back());
        std::fflush(stdout);
    }
    // The loads before and after all runs go on each summary line.
    const QString loads = QStringLiteral("load %1 -> %2").arg(load, loadAverage());
    std::printf("%s; gaps from a %d ms timer (its period is the floor)\n", qPrintable(loads),
                windowbench::LoopProbe::kPeriodMs);
    // For each cache, the RESULT line gives the largest longest-gap of all runs, the median
    // longest gap and the median of the per-run p99s.
    for (const bool cold : {true, false}) {
        const auto& runs = longest[cold];
        std::printf("RESULT|longest event-loop gap, click to playing results, %s "
                    "cache|%.0f ms (median %.0f, p99 %.0f ms)|aim <= 20 ms; %d runs, %s\n",
                    cold ? "cold" : "warm", largest(runs), median(runs), median(p99[cold]),
                    int(runs.size()), qPrintable(loads));
        std::printf("RESULT|most CPU time of the window's thread within one gap, click to "
                    "playing results, %s cache|%.1f ms (median %.1f)|aim <= 50 ms; %d runs\n",
                    cold ? "cold" : "warm", largest(ownCpu[cold]), median(ownCpu[cold]),
                    int(runs.size()));
    }
    // Pooled over cold and warm runs.
    std::printf("RESULT|results window after the last tool ends|median %.0f ms (%.0f to %.0f "
                "ms)|aim <= 50 ms\n",
                median(afterTools), smallest(afterTools), largest(afterTools));
    std::printf("RESULT|click to visible results, %d x %.0f s FLAC, real window|median ratio %.3f "
                "(%.3f to %.3f), %.2f s|same lines by a shell script: %.2f s; %d pairs; aim <= "
                "1.05\n",
                options.files, options.seconds, median(ratios), smallest(ratios), largest(ratios),
                median(clickMs) / 1000, median(scriptMs) / 1000, int(ratios.size()));
    return 0;
}

// Two runs in one session: 200 one-second files, then 10. Each reports its own peak resident size
// (VmHWM) in kB. No run is repeated and no pair is made.
int peakMemory(Session& session) {
    const QString load = loadAverage();
    // Index 0 holds the 200-file run and index 1 the 10-file run, matching counts.
    qint64 peakKb[2] = {};
    const int counts[2] = {200, 10};
    for (int i = 0; i < 2; ++i) {
        const QStringList sources =
            makeSources(session.path(QStringLiteral("flac%1").arg(counts[i])), counts[i], 1.0);
        const Report report = session.runProgram(windowbench::kRunMode, sources);
        // A short or empty run ends the mode with 1 before any figure is printed.
        if (sources.isEmpty() || !converted(report, counts[i]))
            return 1;
        peakKb[i] = report["vm_hwm_kb"];
    }
    std::printf("peak memory (VmHWM of the program): 200 files %lld kB, 10 files %lld kB, load "
                "%s -> %s\n",
                static_cast<long long>(peakKb[0]), static_cast<long long>(peakKb[1]),
                qPrintable(load), qPrintable(loadAverage()));
    // kB become MB by integer division, so 153,999 kB prints as 150 MB.
    std::printf("RESULT|peak memory (VmHWM), 200 x 1 s files in the window|%lld "
                "MB|10 files: %lld MB\n",
                static_cast<long long>(peakKb[0] / 1024), static_cast<long long>(peakKb[1] / 1024));
    return 0;
}

// Makes startupPairs + 1 pairs, each the program and then a bare Qt window, both launched fresh.
// The first pair is run and checked but not timed, and the rest give wall and own-CPU ratios.
int startupTime(const Options& options, Session& session) {
    const QString load = loadAverage();
    std::vector<double> ours, bare, ratios, ourCpu, bareCpu, cpuRatios;
    qint64 ourPlugins = 0, barePlugins = 0;
    // One of four labels, used in both the header and the RESULT line.
    const char* const look =
        options.coldLook
            ? (options.bareText ? "cold look, bare window with a caption" : "cold look")
            : (options.bareText ? "known look, bare window with a caption" : "known look");
    std::printf("start-up to first paint, splash off, %s: pairs of the program and a bare Qt "
                "window (wall, and the process's own CPU time)\n"
                "pair  program  bare window  ratio  program CPU  bare CPU  ratio\n",
                look);
    // One untimed pair first, so that both find their libraries in the page cache.
    for (int pair = 0; pair <= options.startupPairs; ++pair) {
        // The cold look drops the program's own cache before every program launch, the untimed one
        // included. The bare window is not affected.
        if (options.coldLook)
            session.dropOwnCache();
        const Report program = session.runProgram(windowbench::kStartupMode);
        // The variable goes only to the bare window, which is then measured with a caption.
        QProcessEnvironment bareEnvironment;
        if (options.bareText)
            bareEnvironment.insert(QLatin1String(windowbench::kBareTextVariable),
                                   QStringLiteral("1"));
        const Report bareWindow =
            session.run(session.bareWindow(), windowbench::kStartupMode, {}, bareEnvironment);
        if (!program.complete || !bareWindow.complete)
            return 1;
        // Pair 0 only warms up, so the printed pairs are numbered 1 to startupPairs.
        if (pair == 0)
            continue;
        // Launch to first paint. Example: launchNs 1,000,000,000 and first_paint_ns 1,180,000,000
        // give 180 ms. Against a bare window's 120 ms, that is a ratio of 1.5.
        ours.push_back((program["first_paint_ns"] - program.launchNs) / 1e6);
        bare.push_back((bareWindow["first_paint_ns"] - bareWindow.launchNs) / 1e6);
        ratios.push_back(ours.back() / bare.back());
        ourCpu.push_back(program.ms("cpu_us"));
        bareCpu.push_back(bareWindow.ms("cpu_us"));
        cpuRatios.push_back(ourCpu.back() / bareCpu.back());
        // Keeps the highest image-format plugin count seen over the timed pairs.
        ourPlugins = std::max(ourPlugins, program["imageformat_plugins"]);
        barePlugins = std::max(barePlugins, bareWindow["imageformat_plugins"]);
        std::printf("%4d  %4.1f ms  %8.1f ms  %5.2f  %8.1f ms  %5.1f ms  %5.2f\n", pair,
                    ours.back(), bare.back(), ratios.back(), ourCpu.back(), bareCpu.back(),
                    cpuRatios.back());
    }
    std::printf("median: program %.1f ms, bare Qt window %.1f ms, ratio %.2f; CPU %.1f ms against "
                "%.1f ms, ratio %.2f (%.2f to %.2f); image-format plugins at the first paint: "
                "%lld, bare %lld; load %s -> %s\n",
                median(ours), median(bare), median(ratios), median(ourCpu), median(bareCpu),
                median(cpuRatios), smallest(cpuRatios), largest(cpuRatios),
                static_cast<long long>(ourPlugins), static_cast<long long>(barePlugins),
                qPrintable(load), qPrintable(loadAverage()));
    std::printf(
        "RESULT|start-up to first paint of the main window (splash off, %s)|%.0f ms (ratio "
        "%.2f, %.2f to %.2f; CPU ratio %.2f)|bare Qt window %.0f ms; %d pairs; aim <= 1.3\n",
        look, median(ours), median(ratios), smallest(ratios), largest(ratios), median(cpuRatios),
        median(bare), int(ratios.size()));
    return 0;
}

// After one untimed launch, 2 × settleRounds pairs alternate a cold and a warm media cache, each
// the program and then a bare Qt window in settle mode. Each pair records the longest event-loop
// gap after the first paint, where it fell, the resident size at the end, and the libraries mapped
// at the paint.
int settleGaps(const Options& options, Session& session) {
    const QString load = loadAverage();
    std::map<bool, std::vector<double>> ours, bare, moments, stalled, ownCpu;
    std::vector<double> ourRss, bareRss, rssRatios;
    std::printf(
        "longest event-loop gap in the first %lld s after the first paint, each run "
        "paired with a bare Qt window; resident memory at its end, libraries at the paint\n"
        "pair  media cache  program gap  at (after paint)  gaps>50ms  in them  bare window gap"
        "  program MB  bare MB  libraries (bare)\n",
        static_cast<long long>(windowbench::kSettleNs / 1000000000));
    // The report of this run is thrown away. The run only loads the libraries into the page cache.
    session.runProgram(windowbench::kStartupMode); // page cache, as for the start-up
    QList<QByteArray> ownLibraries;
    for (int pair = 0; pair < 2 * options.settleRounds; ++pair) {
        const bool cold = pair % 2 == 0;
        if (cold)
            session.dropMediaCache();
        const Report program = session.runProgram(windowbench::kSettleMode);
        const Report bareWindow = session.run(session.bareWindow(), windowbench::kSettleMode, {});
        if (!program.complete || !bareWindow.complete)
            return 1;
        ours[cold].push_back(program.ms("settle_max_us"));
        bare[cold].push_back(bareWindow.ms("settle_max_us"));
        // Shows how long after the first paint the longest gap came.
        moments[cold].push_back(program.msBetween("first_paint_ns", "settle_max_at_ns"));
        stalled[cold].push_back(program.ms("settle_stalled_us"));
        ownCpu[cold].push_back(program.ms("settle_cpu_max_us"));
        // kB become MB: 81,920 kB gives 80.0 MB.
        ourRss.push_back(program["settle_rss_kb"] / 1024.0);
        bareRss.push_back(bareWindow["settle_rss_kb"] / 1024.0);
        rssRatios.push_back(ourRss.back() / bareRss.back());
        std::printf("%4d  %-11s  %8.0f ms  %13.0f ms  %9lld  %4.0f ms  %12.0f ms  %10.1f  %7.1f"
                    "  %lld (%lld)\n",
                    pair + 1, cold ? "cold" : "warm", ours[cold].back(), moments[cold].back(),
                    static_cast<long long>(program["settle_over_50ms"]), stalled[cold].back(),
                    bare[cold].back(), ourRss.back(), bareRss.back(),
                    static_cast<long long>(program.libraries.size()),
                    static_cast<long long>(bareWindow.libraries.size()));
        // Gathers, over all pairs, the libraries the program mapped and its paired bare window did
        // not, each once and in first-seen order.
        for (const QByteArray& library : program.libraries)
            if (!bareWindow.libraries.contains(library) && !ownLibraries.contains(library))
                ownLibraries << library;
    }
    std::printf("load %s -> %s; gaps from a %d ms timer (its period is the floor)\n",
                qPrintable(load), qPrintable(loadAverage()), windowbench::LoopProbe::kPeriodMs);
    std::printf("libraries mapped at the first paint by the program and not by the bare window:"
                "\n");
    for (const QByteArray& library : ownLibraries)
        std::printf("    %s\n", library.constData());
    // For each cache: the largest gap of any run, their median, the median time spent in gaps over
    // 50 ms, and the bare window's largest gap.
    for (const bool cold : {true, false})
        std::printf("RESULT|longest event-loop gap, 5 s after first paint, %s cache|%.0f ms "
                    "(median %.0f; %.0f ms in gaps > 50 ms)|bare Qt window: %.0f ms; %d pairs; "
                    "aim <= 50 ms\n",
                    cold ? "cold" : "warm", largest(ours[cold]), median(ours[cold]),
                    median(stalled[cold]), largest(bare[cold]), int(ours[cold].size()));
    for (const bool cold : {true, false})
        std::printf("RESULT|most CPU time of the window's thread within one gap, 5 s after "
                    "first paint, %s cache|%.1f ms|aim <= 50 ms\n",
                    cold ? "cold" : "warm", largest(ownCpu[cold]));
    std::printf("RESULT|resident memory (VmRSS) 5 s after first paint|%.1f MB (ratio %.2f, %.2f to "
                "%.2f)|bare Qt window %.1f MB; %d pairs; aim <= 1.5\n",
                median(ourRss), median(rssRatios), smallest(rssRatios), largest(rssRatios),
                median(bareRss), int(rssRatios.size()));
    return 0;
}

// `files` empty FLAC-named files, ten to a folder, folders in two levels (fifty albums to
// an artist), plus one cover picture per folder. Returns false when it cannot write.
bool makeTree(const QString& root, int files) {
    // Rounds up: 25 files need 3 folders, holding 10, 10 and 5.
    const int folders = (files + 9) / 10;
    // made counts files over all folders, so the last folder stops once files are made.
    for (int folder = 0, made = 0; folder < folders; ++folder) {
        // The folder index splits into artist and album. Example: folder 123 gives
        // artist0002/album23.
        const QByteArray path = QFile::encodeName(root + QStringLiteral("/artist%1/album%2")
                                                             .arg(folder / 50, 4, 10, QChar('0'))
                                                             .arg(folder % 50, 2, 10, QChar('0')));
        if (!QDir().mkpath(QString::fromLocal8Bit(path)))
            return false;
        // Names run from "00 Track.flac" to "09 Track.flac" in each folder.
        for (int track = 0; track < 10 && made < files; ++track, ++made) {
            const QByteArray name =
                path + "/" + QByteArray::number(track).rightJustified(2, '0') + " Track.flac";
            // No O_TRUNC is given, so an existing file keeps its content. New files stay empty.
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                return false;
            ::close(fd);
        }
        // The cover picture is an extra entry that find's '*.flac' pattern does not match, so the
        // row count stays at the FLAC files.
        const int cover = ::open((path + "/cover.jpg").constData(), O_WRONLY | O_CREAT, 0644);
        ::close(cover);
    }
    return true;
}

// The CPU time (user + system) of the children waited for so far, in milliseconds.
double childrenCpuMs() {
    // RUSAGE_CHILDREN counts only children that have ended and been waited for. QProcess waits for
    // them, so a difference taken around one finished command gives that command's CPU. Example:
    // user 1 s 200,000 us and system 0 s 300,000 us give 1000 + 500 = 1500 ms.
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// What one program's scans gave, pair by pair.
struct ScanSeries {
    // Each vector grows by one entry per accepted scan, so index i is pair i + 1 in all of them.
    std::vector<double> ms, cpuMs, ratios, cpuRatios, bytesPerRow, gaps;
    // One entry per scan: ten microsecond-per-row figures, one for each tenth of the rows.
    std::vector<std::vector<double>> tenths;

    // Takes one scan's report; false when it fell short.
    bool add(const Report& scan, int rows, double findMs, double findCpuMs) {
        // A scan that reported fewer or more rows than find counted is rejected, and folderScan
        // stops.
        if (!scan.complete || scan["rows"] != rows)
            return false;
        // Wall time runs from the folder picker's answer to the last row.
        ms.push_back(scan.msBetween("answer_ns", "last_row_ns"));
        cpuMs.push_back(scan.ms("cpu_us"));
        ratios.push_back(ms.back() / findMs);
        cpuRatios.push_back(cpuMs.back() / findCpuMs);
        std::vector<double> perRow;
        // The first tenth runs from answer_ns to tenth1_ns, and each later tenth from the previous
        // stamp to its own. Example: 200,000 rows give 20,000 per tenth. A tenth of 40 ms
        // (40,000,000 ns) gives 40,000 us / 20,000 = 2.0 us per row.
        for (int tenth = 1; tenth <= 10; ++tenth) {
            const QByteArray from = tenth == 1 ? QByteArray("answer_ns")
                                               : "tenth" + QByteArray::number(tenth - 1) + "_ns";
            const QByteArray to = "tenth" + QByteArray::number(tenth) + "_ns";
            perRow.push_back((scan[to] - scan[from]) / 1e3 / (rows / 10.0));
        }
        tenths.push_back(perRow);
        // Example: a growth of 20,000 kB over 200,000 rows gives 20,000 × 1024 / 200,000 = 102.4
        // bytes per row.
        bytesPerRow.push_back((scan["rss_after_kb"] - scan["rss_before_kb"]) * 1024.0 / rows);
        gaps.push_back(scan.ms("gap_max_us"));
        if (qEnvironmentVariableIsSet("BENCH_DEBUG"))
            std::fprintf(stderr, "launch to the picker's answer %.0f ms\n",
                         (scan["answer_ns"] - scan.launchNs) / 1e6);
        return true;
    }
    void printLast(const char* side, int pair, double findMs, double findCpuMs) const {
        std::printf("%4d  %-6s  %7.0f  %6.0f  %7.0f  %6.0f  %6.2f  %7.2f  %6.1f  %6.1f  %6.0f  "
                    "%5.0f ms\n",
                    pair, side, ms.back(), cpuMs.back(), findMs, findCpuMs, ratios.back(),
                    cpuRatios.back(), tenths.back().front(), tenths.back().back(),
                    bytesPerRow.back(), gaps.back());
    }
    // index runs from 0 (first tenth) to 9 (last). The result is the median of that tenth over all
    // pairs.
    double tenth(int index) const {
        std::vector<double> values;
        for (const auto& perRow : tenths)
            values.push_back(perRow[index]);
        return median(values);
    }
};

// Pairs values by index and stops at the shorter series: ours {100, 120} against theirs {80, 100}
// gives {1.25, 1.2}.
std::vector<double> ratiosOf(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
        ratios.push_back(ours[i] / theirs[i]);
    return ratios;
}

// Builds the tree, counts its FLAC files with find, then runs options.pairs pairs. Each pair has
// the other build's scan when --against is given, then this program's scan, then a timed find.
// Wall and CPU ratios against find come from each pair.
int folderScan(const Options& options, Session& session) {
    const QString tree = session.path(QStringLiteral("tree"));
    const qint64 madeFrom = nowNs();
    if (!makeTree(tree, options.scanFiles)) {
        std::fprintf(stderr, "cannot make the tree\n");
        return 1;
    }
    const QString load = loadAverage();
    const QStringList findArguments{tree, QStringLiteral("-name"), QStringLiteral("*.flac")};
    QProcess count;
    // This untimed find fixes the row count that every scan must reach. It also leaves the tree in
    // the page cache for all later runs.
    count.start(QStringLiteral("find"), findArguments); // also warms the caches for both
    count.waitForFinished(-1);
    // One path per output line, so the newline count is the number of FLAC files.
    const int rows = int(count.readAllStandardOutput().count('\n'));
    const bool against = !options.against.isEmpty();
    std::printf("folder scan of %d files (%d folders, made in %.1f s) through Add All FLAC "
                "File(s) In Folder, pairs with find -name '*.flac'%s\n"
                "pair  side    scan ms  cpu ms  find ms  cpu ms  x find  x find    us per row  "
                "bytes   longest\n"
                "                                                        (cpu)   1st 10th  last  "
                "per row gap\n",
                rows, (options.scanFiles + 9) / 10, (nowNs() - madeFrom) / 1e9,
                against ? ", the other program first in each pair" : "");
    QProcessEnvironment scanEnv;
    scanEnv.insert(QLatin1String(windowbench::kScanFolderVariable), tree);
    scanEnv.insert(QLatin1String(windowbench::kScanRowsVariable), QString::number(rows));
    ScanSeries ours, theirs;
    std::vector<double> findMs, findCpuMs;
    for (int pair = 1; pair <= options.pairs; ++pair) {
        // Without --against, an empty Report stands here and is never added.
        const Report other = against ? session.runOther(windowbench::kScanMode, scanEnv) : Report();
        const Report scan = session.runProgram(windowbench::kScanMode, {}, scanEnv);
        // Taken after both scans have been waited for, so the difference covers find alone.
        const double cpuFrom = childrenCpuMs();
        const double find = timeCommand(QStringLiteral("find"), findArguments) * 1000;
        // Floored at 1 ms, so the CPU ratios never divide by zero.
        const double findCpu = std::max(childrenCpuMs() - cpuFrom, 1.0);
        // A failed find gives -1 s, or -1000 ms here, which is still negative. The other side is
        // added first so that its failure also stops the mode.
        if (find < 0 || (against && !theirs.add(other, rows, find, findCpu)) ||
            !ours.add(scan, rows, find, findCpu))
            return 1;
        findMs.push_back(find);
        findCpuMs.push_back(findCpu);
        if (against)
            theirs.printLast("other", pair, find, findCpu);
        ours.printLast("this", pair, find, findCpu);
        std::fflush(stdout);
    }
    std::printf("us per row by tenth of the rows (median of the pairs):");
    for (int tenth = 0; tenth < 10; ++tenth)
        std::printf(" %.1f", ours.tenth(tenth));
    std::printf("\nload %s -> %s\n", qPrintable(load), qPrintable(loadAverage()));
    std::printf(
        "RESULT|folder scan, %d files, real window|%.0f ms (ratio %.2f), CPU %.0f ms (ratio "
        "%.2f, %.2f to %.2f); us per row: first tenth %.1f (with the folder walk), second "
        "%.1f, last %.1f; %.0f bytes per row; longest gap %.0f ms|find -name: %.0f ms, CPU "
        "%.0f ms; %d pairs; aim <= 1.5x in CPU, flat, gaps <= 50 ms\n",
        rows, median(ours.ms), median(ours.ratios), median(ours.cpuMs), median(ours.cpuRatios),
        smallest(ours.cpuRatios), largest(ours.cpuRatios), ours.tenth(0), ours.tenth(1),
        ours.tenth(9), median(ours.bytesPerRow), largest(ours.gaps), median(findMs),
        median(findCpuMs), int(findMs.size()));
    // Without --against, the mode ends after this program's line. The comparison below needs both
    // series.
    if (!against)
        return 0;
    const std::vector<double> wall = ratiosOf(ours.ms, theirs.ms);
    const std::vector<double> cpu = ratiosOf(ours.cpuMs, theirs.cpuMs);
    std::printf("RESULT|folder scan, %d files, the other program|%.0f ms (ratio %.2f), CPU %.0f ms "
                "(ratio %.2f); %.0f bytes per row; longest gap %.0f ms|this program against it: "
                "wall %.3f (%.3f to %.3f), CPU %.3f (%.3f to %.3f); %d pairs\n",
                rows, median(theirs.ms), median(theirs.ratios), median(theirs.cpuMs),
                median(theirs.cpuRatios), median(theirs.bytesPerRow), largest(theirs.gaps),
                median(wall), smallest(wall), largest(wall), median(cpu), smallest(cpu),
                largest(cpu), int(wall.size()));
    return 0;
}

} // namespace

// Flags without a value (--memory, --cold-look, --bare-text) set a switch. Every other name, known
// or not, takes the next argument as its value and skips it.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    Options options;
    // The default app folder is ../app, next to the folder holding this bench.
    options.app = QCoreApplication::applicationDirPath() + QStringLiteral("/../app");
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        // Empty when the flag comes last. toInt then gives 0, which leaves that mode off.
        const QString value = arguments.value(i + 1);
        if (name == QStringLiteral("--memory")) {
            options.memory = true;
            continue;
        }
        if (name == QStringLiteral("--cold-look")) {
            options.coldLook = true;
            continue;
        }
        if (name == QStringLiteral("--bare-text")) {
            options.bareText = true;
            continue;
        }
        // The map points into options, so a match writes straight into the field.
        const std::map<QString, int*> counts{{QStringLiteral("--files"), &options.files},
                                             {QStringLiteral("--rounds"), &options.rounds},
                                             {QStringLiteral("--startup"), &options.startupPairs},
                                             {QStringLiteral("--settle"), &options.settleRounds},
                                             {QStringLiteral("--scan"), &options.scanFiles},
                                             {QStringLiteral("--pairs"), &options.pairs}};
        ++i;
        if (const auto count = counts.find(name); count != counts.end())
            *count->second = value.toInt();
        else if (name == QStringLiteral("--seconds"))
            options.seconds = value.toDouble();
        else if (name == QStringLiteral("--app"))
            options.app = value;
        else if (name == QStringLiteral("--against"))
            options.against = value;
    }
    // Every mode runs in this one session: one display, one window manager and one copied app
    // folder. Each measured process is still launched afresh.
    Session session;
    if (!session.open(QDir(options.app).absolutePath(), options.against))
        return 1;
    // Only one mode runs per call, chosen in this order: memory, start-up, settle, scan, and
    // otherwise the window runs.
    if (options.memory)
        return peakMemory(session);
    if (options.startupPairs > 0)
        return startupTime(options, session);
    if (options.settleRounds > 0)
        return settleGaps(options, session);
    if (options.scanFiles > 0)
        return folderScan(options, session);
    return windowRuns(options, session);
}
