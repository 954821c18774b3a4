#include "convert_fixtures.h"
#include "shell/model_rows.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace convertfixtures {

// `mkfifo` fails if the path already exists, so each gate needs a fresh path; a failure is only
// recorded and construction goes on.
Gate::Gate(const QString& path) : path_(QFile::encodeName(path)) {
    EXPECT_EQ(::mkfifo(path_.constData(), 0600), 0);
    // Held open for reading and writing, the FIFO never blocks an opener, and what is
    // written waits in it until a tool reads.
    descriptor_ = ::open(path_.constData(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(descriptor_, 0);
}

Gate::~Gate() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

QByteArray Gate::waitHere() const {
    // `read` takes one line from the FIFO and blocks while there is none, so each newline written
    // lets one waiting tool through.
    return "read _ < '" + path_ + "'; ";
}

QByteArray Gate::passWord() const {
    return "echo > '" + path_ + "'; ";
}

void Gate::pass() {
    // Because the test also holds the FIFO open for writing, a pass made before any tool waits
    // stays buffered for the next tool that reads.
    EXPECT_EQ(::write(descriptor_, "\n", 1), 1);
}

void ScriptedModals::whenClosed(QObject* context, std::function<void()> then) {
    // While the dialog is open the callback is queued; otherwise it still runs on a later
    // event-loop turn, never inside this call.
    if (isOpen)
        waiting.emplace_back(context, std::move(then));
    else
        QTimer::singleShot(0, context, std::move(then));
}

void ScriptedModals::close() {
    // Cleared first, so any `whenClosed` made by a released callback is scheduled at once rather
    // than queued again.
    isOpen = false;
    for (auto& [context, then] : std::exchange(waiting, {}))
        if (context)
            QTimer::singleShot(0, context, std::move(then));
}

int RecordingProgress::lastCount() const {
    // Searches from the newest caption back. `mid(14)` skips the 14 characters of "Please wait..
    // ", so "Please wait.. 3" gives 3; a non-number gives 0.
    for (auto it = captions.crbegin(); it != captions.crend(); ++it)
        if (it->startsWith(QStringLiteral("Please wait.. ")))
            return it->mid(14).toInt();
    return 0;
}

void writeScript(const QString& folder, const QString& name, const QByteArray& body) {
    const QString path = folder + QLatin1Char('/') + name;
    QFile::remove(path);
    testenv::writeFile(path, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString makeMp3(const QString& folder, const QString& name, double seconds) {
    const QString flac = folder + QLatin1Char('/') + name + QStringLiteral(".flac");
    const QString mp3 = folder + QLatin1Char('/') + name + QStringLiteral(".mp3");
    if (!testenv::makeFlac(flac, seconds))
        return {};
    testenv::runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"),
                                                QStringLiteral("error"), QStringLiteral("-i"), flac,
                                                QStringLiteral("-f"), QStringLiteral("mp3"), mp3});
    // The FLAC is removed, so only the MP3 stays in the folder.
    QFile::remove(flac);
    return QFile::exists(mp3) ? mp3 : QString();
}

namespace {
QString probe(const QString& path, const QString& entries, const QString& select = {}) {
    QStringList arguments = {QStringLiteral("-v"), QStringLiteral("error")};
    if (!select.isEmpty())
        arguments << QStringLiteral("-select_streams") << select;
    arguments << QStringLiteral("-show_entries") << entries << QStringLiteral("-of")
              << QStringLiteral("default=nw=1:nk=1") << path;
    return QString::fromUtf8(testenv::runTool(QStringLiteral("ffprobe"), arguments)).trimmed();
}
} // namespace

int audioBitrate(const QString& path) {
    return probe(path, QStringLiteral("stream=bit_rate"), QStringLiteral("a:0")).toInt();
}

QString formatTag(const QString& path, const QString& tag) {
    return probe(path, QStringLiteral("format_tags=") + tag);
}

int attachedPictures(const QString& path) {
    const QString lines = probe(path, QStringLiteral("stream_disposition=attached_pic"));
    // Each stream prints its `attached_pic` flag on its own line, so the count of lines equal to
    // "1" is the number of pictures.
    return static_cast<int>(lines.split(QLatin1Char('\n')).count(QStringLiteral("1")));
}

double levelAbove(const QString& path, int hertz) {
    const QString highPass = QStringLiteral("highpass=f=%1,").arg(hertz);
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-i"), path, QStringLiteral("-af"),
                  highPass + highPass + highPass + QStringLiteral("volumedetect"),
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    // A run longer than 60 s, or a stderr without `mean_volume`, yields NaN instead of a level.
    if (!ffmpeg.waitForFinished(60000))
        return std::nan("");
    static const QRegularExpression mean(QStringLiteral("mean_volume: (-?[0-9.]+) dB"));
    const QRegularExpressionMatch match =
        mean.match(QString::fromUtf8(ffmpeg.readAllStandardError()));
    return match.hasMatch() ? match.captured(1).toDouble() : std::nan("");
}

QStringList leftIn(const QString& temporaryFolder) {
    static const QRegularExpression soundSystem(QStringLiteral("^pulse-"));
    QStringList names = testenv::entryNames(temporaryFolder);
    names.removeIf([](const QString& name) { return soundSystem.match(name).hasMatch(); });
    return names;
}

QStringList runFoldersIn(const QString& temporaryFolder) {
    // The process id in the pattern keeps out the run folders of other test processes.
    const QRegularExpression ours(
        QStringLiteral("^ondavell-run-%1-[A-Za-z0-9]{6}$").arg(QCoreApplication::applicationPid()));
    QStringList folders;
    for (const QString& name : testenv::entryNames(temporaryFolder).filter(ours))
        folders << temporaryFolder + QLatin1Char('/') + name;
    return folders;
}

QByteArray fileContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int runToEnd(convert::ToolRunner& runner, const QString& program, const QStringList& arguments,
             convert::ToolOutcome* outcome) {
    std::optional<convert::ToolOutcome> ended;
    runner.start(program, arguments, [&ended](const convert::ToolOutcome& told) { ended = told; });
    EXPECT_TRUE(testenv::waitUntil([&] { return ended.has_value(); }, std::chrono::minutes(2)));
    if (!ended)
        return -1;
    if (outcome)
        *outcome = *ended;
    // A signal is mapped as shells do it: SIGKILL (9) gives 128 + 9 = 137.
    return ended->endingSignal != 0 ? 128 + ended->endingSignal : ended->exitCode;
}

std::optional<shell::ConvertedBatch> convertToEnd(convert::ConversionRun& conversion,
                                                  const QAbstractItemModel& list,
                                                  std::function<QString()> bitrateText,
                                                  convert::RunReport* report) {
    std::optional<convert::RunReport> told;
    conversion.setFinished([&told](const convert::RunReport& finished) { told = finished; });
    auto rows = std::make_unique<shell::ModelRows>(list);
    // Paths are read before `rows` is moved into `start`.
    const QStringList sources = rows->paths();
    const bool started = conversion.start(sources, std::move(bitrateText), std::move(rows));
    if (started) {
        EXPECT_TRUE(testenv::waitUntil([&] { return told.has_value(); }, std::chrono::minutes(5)));
    }
    // The callback refers to the local `told`, so it is unset before returning to keep later
    // reports from writing to it.
    conversion.setFinished({});
    if (!told || told->cutShort)
        return std::nullopt;
    if (report)
        *report = *told;
    return told->batch;
}

} // namespace convertfixtures
