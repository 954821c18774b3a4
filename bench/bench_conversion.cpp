// Times the conversion run behind "Start Converting" over generated FLAC files against
// the same ffmpeg and lame command lines run back to back by a shell script, and against
// the bare two-step lines (ffmpeg at its default rate, then lame) run the same way, and
// reports the longest time the program went without processing events during the run.
//
//   bench_conversion [--files N] [--seconds S] [--bitrate "128 kbps"]
//   bench_conversion --folder DIR [--bitrate "192 kbps"]   converts every FLAC file
//                                                           of DIR and checks the results
//   bench_conversion --program PATH [--files N] [--seconds S]   times ondavell-convert
//                                                           against the same lines

#include "convert/conversion_run.h"
#include "convert/conversion_steps.h"
#include "convert/mpeg_frames.h"
#include "convert/reencoding.h"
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
#include <cstdio>

namespace {

struct Options {
    int files = 20;
    double seconds = 5.0;
    QString bitrate = QStringLiteral("128 kbps");
    QString folder;
    QString program; // ondavell-convert
};

struct RunOutcome {
    double seconds = 0;
    qint64 longestGapMs = 0;
    qint64 longestGapInPassesMs = 0;
    QStringList rows;
    QStringList results;
    QStringList messages;
};

// What the run shows, kept for the gap watcher: the caption, and whether files began.
struct Views : shell::ProgressView, shell::BusyPointer {
    void setValue(int) override {}
    void setCaption(const QString& text) override { caption = text; }
    void setBusy(bool busy) override { filesBegun = filesBegun || busy; }
    QString caption;
    bool filesBegun = false;
};

// One conversion run over the given sources, in a temporary folder of its own.
RunOutcome convertThroughRun(const QStringList& sources, const QString& bitrate) {
    qputenv("TEMP", QFile::encodeName(testenv::freshFolder(QStringLiteral("temp"))));
    fakes::TestApp app;
    platform::StdRandomSource random;
    platform::SystemClock clock;
    const platform::Platform platform{app.messages, app.dialogs, app.shell,    app.settings,
                                      random,       clock,       app.processes};
    Views views;
    convert::ConversionRun conversion(platform, app.lifetime, app.context.appFolder, views, views);

    RunOutcome outcome;
    QElapsedTimer timer;
    QElapsedTimer sinceEvents;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const qint64 gap = sinceEvents.restart();
        if (gap > 110 && qEnvironmentVariableIsSet("BENCH_DEBUG"))
            std::fprintf(stderr, "gap %lld ms at %.2f s, caption %s\n", (long long)gap,
                         timer.elapsed() / 1000.0, qPrintable(views.caption));
        outcome.longestGapMs = std::max(outcome.longestGapMs, gap);
        if (views.filesBegun)
            outcome.longestGapInPassesMs = std::max(outcome.longestGapInPassesMs, gap);
    });
    timer.start();
    sinceEvents.start();
    watcher.start(0);
    std::optional<shell::ConvertedBatch> batch;
    bool over = false;
    conversion.setFinished([&](const convert::RunReport& report) {
        if (!report.cutShort)
            batch = report.batch;
        over = true;
    });
    if (conversion.start(sources, [&bitrate] { return bitrate; }))
        while (!over)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    outcome.longestGapMs = std::max(outcome.longestGapMs, sinceEvents.elapsed());
    outcome.seconds = timer.nsecsElapsed() / 1e9;
    watcher.stop();

    for (const shell::ConvertedFile& file : batch ? batch->files : QList<shell::ConvertedFile>()) {
        outcome.rows << file.displayName;
        outcome.results << file.path;
    }
    outcome.messages = app.messages.texts();
    return outcome;
}

// A command line for sh: every word in single quotes.
QString shellLine(const QString& program, const QStringList& arguments) {
    QStringList words;
    for (const QString& word : QStringList{program} + arguments)
        words << QLatin1Char('\'') +
                     QString(word).replace(QStringLiteral("'"), QStringLiteral("'\\''")) +
                     QLatin1Char('\'');
    return words.join(QLatin1Char(' '));
}

// The ffmpeg arguments without the options that make the intermediate file at full rate.
QStringList bareFfmpegArguments(const QString& source, const QString& converted) {
    return {QStringLiteral("-i"), source, QStringLiteral("-f"), QStringLiteral("mp3"), converted};
}

enum class Lines { Ours, Bare };

// The command lines, one after the other, from a shell script.
double convertThroughScript(const QStringList& sources, const QString& bitrate, Lines lines) {
    const QString temp = testenv::freshFolder(QStringLiteral("script"));
    const QString app = testenv::makeAppFolder();
    QByteArray script = "set -e\n";
    int number = 11111111;
    for (const QString& source : sources) {
        const QString converted = temp + QStringLiteral("/vantro%1.mp3").arg(number);
        const QString reencoded = convert::reencodeFilePath(temp, converted, bitrate);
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
    shell.waitForFinished(-1);
    if (shell.exitCode() != 0)
        std::fprintf(stderr, "the script failed\n");
    const double seconds = timer.nsecsElapsed() / 1e9;
    QDir(temp).removeRecursively();
    return seconds;
}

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
    process.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, QStringList{QStringLiteral("-q"), QStringLiteral("-b"), bitrate,
                                       QStringLiteral("-o"), output} +
                               sources);
    process.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const bool complete =
        process.exitCode() == 0 && testenv::fileNames(output).size() == sources.size();
    QDir(output).removeRecursively();
    return complete ? seconds : -1;
}

int benchmarkProgram(const Options& options) {
    const QStringList sources = makeSources(options);
    if (sources.isEmpty())
        return 1;
    double bestScript = 1e9, bestProgram = 1e9;
    for (int round = 0; round < 3; ++round) {
        bestScript =
            std::min(bestScript, convertThroughScript(sources, options.bitrate, Lines::Ours));
        const double seconds = convertThroughProgram(options.program, sources, options.bitrate);
        if (seconds < 0) {
            std::fprintf(stderr, "ondavell-convert failed\n");
            return 1;
        }
        bestProgram = std::min(bestProgram, seconds);
    }
    std::printf("files: %d x %.1f s FLAC at %s\n", options.files, options.seconds,
                qPrintable(options.bitrate));
    std::printf("shell script, same lines:   %.2f s\n", bestScript);
    std::printf("ondavell-convert:           %.2f s\n", bestProgram);
    std::printf("ratio to the same lines:    %.3f (aim <= 1.03)\n", bestProgram / bestScript);
    std::printf("RESULT|ondavell-convert, %d x %.0f s FLAC|%.2f s (ratio %.3f)|same ffmpeg + "
                "lame lines by a shell script: %.2f s\n",
                options.files, options.seconds, bestProgram, bestProgram / bestScript, bestScript);
    return 0;
}

int benchmark(const Options& options) {
    const QStringList sources = makeSources(options);
    if (sources.isEmpty())
        return 1;
    double bestScript = 1e9, bestBare = 1e9, bestRun = 1e9;
    qint64 longestGap = 0, longestGapInPasses = 0;
    for (int round = 0; round < 2; ++round) {
        bestScript =
            std::min(bestScript, convertThroughScript(sources, options.bitrate, Lines::Ours));
        bestBare = std::min(bestBare, convertThroughScript(sources, options.bitrate, Lines::Bare));
        const RunOutcome run = convertThroughRun(sources, options.bitrate);
        if (run.results.size() != sources.size())
            std::fprintf(stderr, "only %d of %d files converted\n", int(run.results.size()),
                         int(sources.size()));
        bestRun = std::min(bestRun, run.seconds);
        longestGap = std::max(longestGap, run.longestGapMs);
        longestGapInPasses = std::max(longestGapInPasses, run.longestGapInPassesMs);
    }
    std::printf("files: %d x %.1f s FLAC at %s\n", options.files, options.seconds,
                qPrintable(options.bitrate));
    std::printf("shell script, same lines:   %.2f s\n", bestScript);
    std::printf("shell script, bare lines:   %.2f s (ffmpeg at its default rate)\n", bestBare);
    std::printf("Start Converting:           %.2f s\n", bestRun);
    std::printf("ratio to the same lines:    %.3f (aim <= 1.05)\n", bestRun / bestScript);
    std::printf("ratio to the bare lines:    %.3f\n", bestRun / bestBare);
    std::printf("longest gap between event passes while files convert: %lld ms (aim <= 120)\n",
                static_cast<long long>(longestGapInPasses));
    std::printf("longest gap from the start on: %lld ms\n", static_cast<long long>(longestGap));
    std::printf("RESULT|conversion, %d x %.0f s FLAC through Start Converting|%.2f s (ratio "
                "%.3f, longest gap %lld ms)|same ffmpeg + lame lines by a shell script: %.2f s\n",
                options.files, options.seconds, bestRun, bestRun / bestScript,
                static_cast<long long>(longestGapInPasses), bestScript);
    std::printf("RESULT|conversion against the bare two-step lines|ratio %.3f|bare ffmpeg + lame "
                "lines by a shell script: %.2f s\n",
                bestRun / bestBare, bestBare);
    return 0;
}

int convertFolder(const Options& options) {
    const QDir dir(options.folder);
    QStringList sources;
    for (const QString& name : dir.entryList({QStringLiteral("*.flac")}, QDir::Files, QDir::Name))
        sources << dir.filePath(name);
    const RunOutcome run = convertThroughRun(sources, options.bitrate);
    const int wanted = convert::parseBitrate(options.bitrate) * 1000;
    int good = 0;
    for (int i = 0; i < sources.size() && i < run.results.size(); ++i) {
        const QString expected = convert::displayName(sources[i]);
        const int bitrate = audioBitrate(run.results[i]);
        const bool audio = convert::holdsMpegAudioFrame(run.results[i]);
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
    for (const QString& path : run.results)
        QFile::remove(path);
    return good == sources.size() && run.results.size() == sources.size() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    testenv::isolateUserFolders();
    QCoreApplication application(argc, argv);
    Options options;
    const QStringList arguments = QCoreApplication::arguments();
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
    }
    if (!options.program.isEmpty())
        return benchmarkProgram(options);
    return options.folder.isEmpty() ? benchmark(options) : convertFolder(options);
}
