// Times the conversion run behind "Start Converting" over generated FLAC files against
// the same ffmpeg and lame command lines run back to back by a shell script, and against
// the bare two-step lines (ffmpeg at its default rate, then lame) run the same way, and
// reports the longest time the program went without processing events during the run.
//
//   bench_conversion [--files N] [--seconds S] [--bitrate "128 kbps"] [--pairs 5]
//   bench_conversion --folder DIR [--bitrate "192 kbps"]   converts every FLAC file
//                                                           of DIR and checks the results
//   bench_conversion --program PATH [--files N] [--seconds S] [--pairs 5]   ondavell-convert
//                                                           against the same lines

#include "convert/conversion_run.h"
#include "convert/ffmpeg_step.h"
#include "convert/mp3_result.h"
#include "convert/lame_step.h"
#include "convert/tool_runner.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// Defaults for a run, overwritten by main from name and value pairs; a non-empty program picks
// benchmarkProgram, otherwise a non-empty folder picks convertFolder.
struct Options {
    int files = 20;
    double seconds = 5.0;
    QString bitrate = QStringLiteral("128 kbps");
    QString folder;
    QString program; // ondavell-convert
    // The number of timed pairs or rounds; each benchmark runs one extra untimed one first, so 5
    // means 6 runs.
    int pairs = 5;
};

// Figures from one conversion run: seconds is wall time, rows and results are the display names
// and output paths in batch order, and messages are the texts the fake message boxes received.
struct RunOutcome {
    double seconds = 0;
    qint64 longestGapMs = 0;
    // Counts only gaps seen after the first busy signal, so start-up work before any file begins
    // is left out.
    qint64 longestGapInPassesMs = 0;
    QStringList rows;
    QStringList results;
    QStringList messages;
};

// What the run shows, kept for the gap watcher: the caption, and whether files began.
struct Views : shell::ProgressView, shell::BusyPointer {
    // The progress value is not needed by any figure, so it is dropped.
    void setValue(int) override {}
    void setCaption(const QString& text) override { caption = text; }
    // Latches: once busy has been true, filesBegun stays true even after busy goes back to false.
    void setBusy(bool busy) override { filesBegun = filesBegun || busy; }
    QString caption;
    bool filesBegun = false;
};

// One conversion run over the given sources, in a temporary folder of its own.
RunOutcome convertThroughRun(const QStringList& sources, const QString& bitrate) {
    // TEMP points at a fresh folder before the fake app is built, so anything read from TEMP
    // afterwards sees it.
    qputenv("TEMP", QFile::encodeName(testenv::freshFolder(QStringLiteral("temp"))));
    fakes::TestApp app;
    platform::StdRandomSource random;
    platform::SystemClock clock;
    // Every part comes from the fake app except the random source and the clock, which are the
    // real ones.
    const platform::Platform platform{app.messages, app.dialogs, app.shell,    app.settings,
                                      random,       clock,       app.processes,
                                      app.notifications};
    Views views;
    // The same Views object serves as both the progress view and the busy pointer.
    convert::ConversionRun conversion(platform, app.lifetime, app.context.appFolder, views, views);

    RunOutcome outcome;
    QElapsedTimer timer;
    QElapsedTimer sinceEvents;
    QTimer watcher;
    // Each delivery measures the time since the previous one and restarts the count; with
    // deliveries at 5 ms and 130 ms the gap recorded is 125 ms.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const qint64 gap = sinceEvents.restart();
        // With BENCH_DEBUG set, each gap over 110 ms is printed with its time and the caption
        // shown then.
        if (gap > 110 && qEnvironmentVariableIsSet("BENCH_DEBUG"))
            std::fprintf(stderr, "gap %lld ms at %.2f s, caption %s\n", (long long)gap,
                         timer.elapsed() / 1000.0, qPrintable(views.caption));
        outcome.longestGapMs = std::max(outcome.longestGapMs, gap);
        if (views.filesBegun)
            outcome.longestGapInPassesMs = std::max(outcome.longestGapInPassesMs, gap);
    });
    // A 5 ms timer: its deliveries show the gaps at the cost of a few microseconds each,
    // where one that fires on every pass would keep a core busy beside the tools.
    watcher.setTimerType(Qt::PreciseTimer);
    // Both timers start just before the watcher, so the first gap is measured from the start of
    // the run.
    timer.start();
    sinceEvents.start();
    watcher.start(5);
    // Stays empty when the run is cut short or never starts, and the outcome then has no rows or
    // results.
    std::optional<shell::ConvertedBatch> batch;
    QEventLoop loop;
    conversion.setFinished([&](const convert::RunReport& report) {
        if (!report.cutShort)
            batch = report.batch;
        loop.quit();
    });
    // When start returns false, the loop is never entered and the timing covers only the call to
    // start.
    if (conversion.start(sources, [&bitrate] { return bitrate; }))
        loop.exec();
    // Folds in the time since the last delivery, so a stall at the very end still counts toward
    // the longest gap.
    outcome.longestGapMs = std::max(outcome.longestGapMs, sinceEvents.elapsed());
    outcome.seconds = timer.nsecsElapsed() / 1e9;
    watcher.stop();

    // Without a batch, this loops over an empty list.
    for (const shell::ConvertedFile& file : batch ? batch->files : QList<shell::ConvertedFile>()) {
        outcome.rows << file.displayName;
        outcome.results << file.path;
    }
    outcome.messages = app.messages.texts();
    return outcome;
}

// A command line for sh: every word in single quotes.
QString shellLine(const QString& program, const QStringList& arguments) {
    // Wraps each word in single quotes and turns every quote inside a word into '\'' so that sh
    // rejoins it; it's becomes 'it'\''s'.
    QStringList words;
    for (const QString& word : QStringList{program} + arguments)
        words << QLatin1Char('\'') +
                     QString(word).replace(QStringLiteral("'"), QStringLiteral("'\\''")) +
                     QLatin1Char('\'');
    return words.join(QLatin1Char(' '));
}

// The ffmpeg arguments without the options that make the intermediate file at full rate.
QStringList bareFfmpegArguments(const QString& source, const QString& converted) {
    // Leaves ffmpeg at its default output rate, which gives the bare two-step lines their
    // baseline.
    return {QStringLiteral("-i"), source, QStringLiteral("-f"), QStringLiteral("mp3"), converted};
}

// Ours uses convert::ffmpegArguments; Bare uses bareFfmpegArguments.
enum class Lines { Ours, Bare };

// The command lines, one after the other, from a shell script.
double convertThroughScript(const QStringList& sources, const QString& bitrate, Lines lines) {
    const QString temp = testenv::freshFolder(QStringLiteral("script"));
    const QString app = testenv::makeAppFolder();
    // set -e stops the script at the first failing command, whose nonzero exit is then reported
    // after the run.
    QByteArray script = "set -e\n";
    // Each source gets its own numbered intermediate name, counting up from this value.
    int number = 11111111;
    for (const QString& source : sources) {
        const QString converted = temp + QStringLiteral("/vantro%1.mp3").arg(number);
        // lame writes this file, and the mv line then puts it in place of the ffmpeg output.
        const QString reencoded = convert::reencodeFilePath(temp, converted, bitrate);
        // Standard input comes from /dev/null and all output is discarded.
        const QString quiet = QStringLiteral(" </dev/null >/dev/null 2>&1\n");
        const QStringList ffmpeg = lines == Lines::Ours
                                       ? convert::ffmpegArguments(source, converted)
                                       : bareFfmpegArguments(source, converted);
        script += (shellLine(app + QStringLiteral("/ffmpeg"), ffmpeg) + quiet).toUtf8();
        script += (shellLine(app + QStringLiteral("/lame"),
                             convert::lameArguments(convert::parseBitrate(bitrate), converted,
                                                    reencoded)) +
                   quiet)
                      .toUtf8();
        script += (shellLine(QStringLiteral("mv"), {QStringLiteral("-f"), reencoded, converted}) +
                   QLatin1Char('\n'))
                      .toUtf8();
        ++number;
    }
    const QString scriptPath = temp + QStringLiteral("/run.sh");
    testenv::writeFile(scriptPath, script);
    QElapsedTimer timer;
    timer.start();
    QProcess shell;
    shell.start(QStringLiteral("sh"), {scriptPath});
    // No timeout: the bench waits for the whole script.
    shell.waitForFinished(-1);
    if (shell.exitCode() != 0)
        std::fprintf(stderr, "the script failed\n");
    // The time covers only the script's run: writing it before and removing the folder after are
    // not counted.
    const double seconds = timer.nsecsElapsed() / 1e9;
    QDir(temp).removeRecursively();
    return seconds;
}

// ffprobe prints only the first audio stream's bit_rate value; output that is not a number gives
// 0, which never matches a wanted rate.
int audioBitrate(const QString& path) {
    return QString::fromUtf8(
               testenv::runTool(QStringLiteral("ffprobe"),
                                {QStringLiteral("-v"), QStringLiteral("error"),
                                 QStringLiteral("-select_streams"), QStringLiteral("a:0"),
                                 QStringLiteral("-show_entries"), QStringLiteral("stream=bit_rate"),
                                 QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), path}))
        .trimmed()
        .toInt();
}

// Names are zero-padded to two digits, as in track 01.flac, so they sort in number order; if any
// file cannot be made, the result is an empty list, which callers treat as failure.
QStringList makeSources(const Options& options) {
    const QString folder = testenv::freshFolder(QStringLiteral("flac"));
    QStringList sources;
    for (int i = 1; i <= options.files; ++i) {
        const QString path =
            folder + QStringLiteral("/track %1.flac").arg(i, 2, 10, QLatin1Char('0'));
        if (!testenv::makeFlac(path, options.seconds)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
            return {};
        }
        sources << path;
    }
    return sources;
}

// ondavell-convert over the sources into a fresh folder; its time, or -1 when it failed.
double convertThroughProgram(const QString& program, const QStringList& sources,
                             const QString& bitrate) {
    const QString output = testenv::freshFolder(QStringLiteral("output"));
    QProcess process;
    // Standard input comes from the null device, so the program cannot wait on it.
    process.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, QStringList{QStringLiteral("-q"), QStringLiteral("-b"), bitrate,
                                       QStringLiteral("-o"), output} +
                               sources);
    process.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The run counts only if it exits with 0 and leaves one output file for each source; any other
    // outcome returns -1.
    const bool complete =
        process.exitCode() == 0 && testenv::fileNames(output).size() == sources.size();
    QDir(output).removeRecursively();
    return complete ? seconds : -1;
}

// Sorts a copy; an odd count gives the middle value, an even count the mean of the two middle ones
// ({3,1,2,4} gives 2.5), and an empty list gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.empty()           ? 0
           : values.size() % 2 != 0 ? values[middle]
                                    : (values[middle - 1] + values[middle]) / 2;
}

// The ratios of one side to another over alternated pairs, and each side's times.
struct Pairs {
    std::vector<double> ours, theirs, ratios;
    void add(double our, double their) {
        ours.push_back(our);
        theirs.push_back(their);
        // Above 1 means the first side took longer; 1.05 is 5% slower.
        ratios.push_back(our / their);
    }
    QString ratioText() const {
        // On an empty list both iterators are end, which is why each use below is guarded by
        // ratios.empty().
        const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        return QStringLiteral("%1 (%2 to %3)")
            .arg(median(ratios), 0, 'f', 3)
            .arg(ratios.empty() ? 0 : *low, 0, 'f', 3)
            .arg(ratios.empty() ? 0 : *high, 0, 'f', 3);
    }
};

int benchmarkProgram(const Options& options) {
    const QStringList sources = makeSources(options);
    if (sources.isEmpty())
        return 1;
    Pairs pairs;
    // One untimed pair first: the caches.
    for (int pair = 0; pair <= options.pairs; ++pair) {
        // The program and the script alternate inside each pair, so a drift in machine load falls
        // on both sides.
        const double seconds = convertThroughProgram(options.program, sources, options.bitrate);
        const double script = convertThroughScript(sources, options.bitrate, Lines::Ours);
        // Checked only after the script has run; any failure ends the bench with 1, and no figures
        // are printed.
        if (seconds < 0) {
            std::fprintf(stderr, "ondavell-convert failed\n");
            return 1;
        }
        if (pair > 0)
            pairs.add(seconds, script);
    }
    std::printf("files: %d x %.1f s FLAC at %s, %d alternated pairs, medians\n", options.files,
                options.seconds, qPrintable(options.bitrate), options.pairs);
    std::printf("shell script, same lines:   %.2f s\n", median(pairs.theirs));
    std::printf("ondavell-convert:           %.2f s\n", median(pairs.ours));
    std::printf("ratio to the same lines:    %s\n", qPrintable(pairs.ratioText()));
    std::printf("RESULT|ondavell-convert, %d x %.0f s FLAC (every core)|%.2f s (ratio %s)|same "
                "ffmpeg + lame lines one after another by a shell script: %.2f s; %d pairs\n",
                options.files, options.seconds, median(pairs.ours), qPrintable(pairs.ratioText()),
                median(pairs.theirs), options.pairs);
    return 0;
}

int benchmark(const Options& options) {
    const QStringList sources = makeSources(options);
    if (sources.isEmpty())
        return 1;
    Pairs same, bare;
    qint64 longestGap = 0, longestGapInPasses = 0;
    // Each round runs the three in turn; the first round is not counted (the caches).
    for (int round = 0; round <= options.pairs; ++round) {
        const double script = convertThroughScript(sources, options.bitrate, Lines::Ours);
        const double bareLines = convertThroughScript(sources, options.bitrate, Lines::Bare);
        const RunOutcome run = convertThroughRun(sources, options.bitrate);
        // A short result is reported, but the round's times are still counted.
        if (run.results.size() != sources.size())
            std::fprintf(stderr, "only %d of %d files converted\n", int(run.results.size()),
                         int(sources.size()));
        if (round == 0)
            continue;
        // The run's time is the numerator in both Pairs, so the two ratios compare the same run
        // against each script.
        same.add(run.seconds, script);
        bare.add(run.seconds, bareLines);
        longestGap = std::max(longestGap, run.longestGapMs);
        longestGapInPasses = std::max(longestGapInPasses, run.longestGapInPassesMs);
    }
    std::printf("files: %d x %.1f s FLAC at %s, %d alternated rounds, medians\n", options.files,
                options.seconds, qPrintable(options.bitrate), options.pairs);
    std::printf("shell script, same lines:   %.2f s\n", median(same.theirs));
    std::printf("shell script, bare lines:   %.2f s (ffmpeg at its default rate)\n",
                median(bare.theirs));
    std::printf("Start Converting:           %.2f s\n", median(same.ours));
    std::printf("ratio to the same lines:    %s (aim <= 1.05)\n", qPrintable(same.ratioText()));
    std::printf("ratio to the bare lines:    %s\n", qPrintable(bare.ratioText()));
    std::printf("longest gap between event passes while files convert: %lld ms (aim <= 120)\n",
                static_cast<long long>(longestGapInPasses));
    std::printf("longest gap from the start on: %lld ms\n", static_cast<long long>(longestGap));
    std::printf("RESULT|conversion, %d x %.0f s FLAC through Start Converting (offscreen)|%.2f s "
                "(ratio %s, longest gap %lld ms)|same ffmpeg + lame lines by a shell script: "
                "%.2f s; %d pairs\n",
                options.files, options.seconds, median(same.ours), qPrintable(same.ratioText()),
                static_cast<long long>(longestGapInPasses), median(same.theirs), options.pairs);
    std::printf("RESULT|conversion against the bare two-step lines|ratio %s|bare ffmpeg + lame "
                "lines by a shell script: %.2f s\n",
                qPrintable(bare.ratioText()), median(bare.theirs));
    return 0;
}

int convertFolder(const Options& options) {
    const QDir dir(options.folder);
    QStringList sources;
    // Sorted by name, which is the order results must match for the check below.
    for (const QString& name : dir.entryList({QStringLiteral("*.flac")}, QDir::Files, QDir::Name))
        sources << dir.filePath(name);
    const RunOutcome run = convertThroughRun(sources, options.bitrate);
    // ffprobe reports bits per second, so the parsed number is scaled by 1000; 192 becomes 192000.
    const int wanted = convert::parseBitrate(options.bitrate) * 1000;
    int good = 0;
    // Stops at the shorter list; sources without a result are caught by the count test at the end.
    for (int i = 0; i < sources.size() && i < run.results.size(); ++i) {
        const QString expected = convert::displayName(sources[i]);
        const int bitrate = audioBitrate(run.results[i]);
        const bool audio = convert::holdsMpegAudioFrame(run.results[i]);
        // value(i) gives an empty string past the end of rows, which counts as a mismatch.
        const bool ok = run.rows.value(i) == expected && bitrate == wanted && audio;
        good += ok;
        if (!ok)
            std::printf("MISMATCH %d: %s -> %s bitrate %d audio %d\n", i + 1, qPrintable(expected),
                        qPrintable(run.rows.value(i)), bitrate, audio);
    }
    std::printf("%d sources, %d results, %d in order at %s with audio, %.1f s, "
                "longest gap while files convert %lld ms, messages: %s\n",
                int(sources.size()), int(run.results.size()), good, qPrintable(options.bitrate),
                run.seconds, static_cast<long long>(run.longestGapInPassesMs),
                run.messages.isEmpty() ? "none"
                                       : qPrintable(run.messages.join(QStringLiteral(" | "))));
    // The converted files are removed after the check, so repeated runs over the same folder start
    // clean.
    for (const QString& path : run.results)
        QFile::remove(path);
    // Returns 0 only when every source has a matching result; a folder without FLAC files gives 0
    // sources and 0 results, so it returns 0.
    return good == sources.size() && run.results.size() == sources.size() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Runs before the application object is built, so the application starts with the isolated
    // folders.
    testenv::isolateUserFolders();
    QCoreApplication application(argc, argv);
    Options options;
    const QStringList arguments = QCoreApplication::arguments();
    // Reads names and values in pairs: a trailing name without a value is ignored, an unknown name
    // skips its value too, and a number that does not parse becomes 0.
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& name = arguments[i];
        const QString& value = arguments[i + 1];
        if (name == QStringLiteral("--files"))
            options.files = value.toInt();
        else if (name == QStringLiteral("--seconds"))
            options.seconds = value.toDouble();
        else if (name == QStringLiteral("--bitrate"))
            options.bitrate = value;
        else if (name == QStringLiteral("--folder"))
            options.folder = value;
        else if (name == QStringLiteral("--program"))
            options.program = value;
        else if (name == QStringLiteral("--pairs"))
            options.pairs = value.toInt();
    }
    // --program wins over --folder when both are given.
    if (!options.program.isEmpty())
        return benchmarkProgram(options);
    return options.folder.isEmpty() ? benchmark(options) : convertFolder(options);
}
