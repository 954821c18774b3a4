// Adds generated trees of FLAC-named files through "Add All FLAC File(s) In Folder"
// on an offscreen main window and prints: the time against `find -iname '*.flac'` on
// the same tree (5 alternated pairs, medians), the longest time the window went without
// processing its events, and the time per file for trees of 1,000, 5,000 and 20,000
// files. (bench_window_run --scan measures a large tree in the real program.)
//
// Usage: bench_folder_scan [work folder]   (default: a temporary folder, removed after)

#include "platform/qt_dialogs.h"
#include "shell/app_context.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <deque>

namespace {

// A folder picker that answers from a script; everything else never blocks.
class ScriptedDialogs : public platform::FileDialogs {
  public:
    QStringList openFiles(const QString&, const QString&, const QString&) override { return {}; }
    QString browseForFolder(const QString&, const QString&) override {
        if (answers.empty())
            return {};
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<QString> answers;
};

class CountingMessages : public platform::MessageBoxes {
  public:
    platform::MsgAnswer show(const QString& text, const QString&, platform::MsgIcon,
                             platform::MsgButtons, const QString& = {}) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        ++shown;
        return platform::MsgAnswer::No;
    }
    int shown = 0;
};

class NoShell : public platform::Shell {
  public:
    bool openUrl(const QUrl&) override { return true; }
};

class NoNotifications : public platform::DesktopNotifications {
  public:
    void notify(const QString&, const QString&) override {}
};

// The gaps between the window's event-processing passes as a user would feel them: a
// 5 ms timer and the time between its deliveries (its period is the floor). Cheap: an
// event that re-posted itself would keep the loop from ever waiting.
class Heartbeat : public QObject {
  public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] {
            noteGap();
            ++passes;
        });
    }
    void start() {
        longestGapMs = 0;
        passes = 0;
        sinceLast.start();
        timer_.start(5);
    }
    void stop() {
        noteGap();
        timer_.stop();
    }
    double longestGapMs = 0;
    int passes = 0;

  private:
    void noteGap() {
        longestGapMs = std::max(longestGapMs, sinceLast.nsecsElapsed() / 1e6);
        sinceLast.start();
    }
    QElapsedTimer sinceLast;
    QTimer timer_;
};

// `folders` folders in two levels (top folders of 49 subfolders each), `perFolder`
// tiny FLAC-named files in each, plus one cover picture per folder.
void makeTree(const QString& root, int folders, int perFolder) {
    int made = 0;
    for (int top = 0; made < folders; ++top) {
        const QString topFolder = root + QStringLiteral("/artist%1").arg(top, 3, 10, QChar('0'));
        QStringList level{topFolder};
        for (int sub = 0; sub < 49 && made + int(level.size()) < folders; ++sub)
            level << topFolder + QStringLiteral("/album%1").arg(sub, 2, 10, QChar('0'));
        for (const QString& folder : level) {
            QDir().mkpath(folder);
            for (int track = 0; track < perFolder; ++track) {
                QFile file(folder + QStringLiteral("/%1 Track.flac").arg(track, 2, 10, QChar('0')));
                file.open(QIODevice::WriteOnly);
                file.write("fLaC");
            }
            QFile(folder + QStringLiteral("/cover.jpg")).open(QIODevice::WriteOnly);
        }
        made += int(level.size());
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double runFindMs(const QString& root, int* found) {
    QElapsedTimer timer;
    timer.start();
    QProcess find;
    find.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), QStringLiteral("*.flac")});
    find.waitForFinished(-1);
    const QByteArray out = find.readAllStandardOutput();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (found)
        *found = int(out.count('\n'));
    return ms;
}

// Runs the event loop until the list has every row (checked every 2 ms: a check on every
// pass would keep the loop from ever waiting).
void waitUntilAdded(const MainWindow& form) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!form.adding())
            loop.quit();
    });
    check.start(2);
    loop.exec();
}

struct ScanFigures {
    double ms = 0;
    double longestGapMs = 0;
    int passes = 0;
    int rows = 0;
    std::vector<double> msAtRows; // time from the click to each mark
};

struct Bench {
    CountingMessages messages;
    ScriptedDialogs dialogs;
    NoShell shell;
    platform::QtSettingsBackend settings;
    platform::StdRandomSource random;
    platform::SystemClock clock;
    platform::QtProcessStarter processes;
    NoNotifications notifications;
    shell::Lifetime lifetime;
    shell::AppContext context;
    Heartbeat heartbeat;

    explicit Bench(const QString& iniPath)
        : settings(iniPath), context{platform::Platform{messages, dialogs, shell, settings, random,
                                                        clock, processes, notifications},
                                     QCoreApplication::applicationDirPath(), lifetime, true} {}

    ScanFigures scan(MainWindow& form, const QString& folder, const std::vector<int>& marks) {
        ScanFigures figures;
        QElapsedTimer timer;
        std::size_t nextMark = 0;
        auto connection =
            QObject::connect(form.sourceList->model(), &QAbstractItemModel::rowsInserted, [&] {
                // Rows come in batches once the list is long: a batch may pass several marks.
                while (nextMark < marks.size() && form.sourceList->rowCount() >= marks[nextMark]) {
                    figures.msAtRows.push_back(timer.nsecsElapsed() / 1e6);
                    ++nextMark;
                }
            });
        dialogs.answers = {folder};
        heartbeat.start();
        timer.start();
        form.addFolderButton->click();
        // The click returns at once; the rows come from the event loop.
        waitUntilAdded(form);
        figures.ms = timer.nsecsElapsed() / 1e6;
        heartbeat.stop();
        QObject::disconnect(connection);
        figures.longestGapMs = heartbeat.longestGapMs;
        figures.passes = heartbeat.passes;
        figures.rows = form.sourceList->rowCount();
        QCoreApplication::processEvents();
        return figures;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    QDir().mkpath(work);

    Bench bench(work + QStringLiteral("/bench.ini"));
    MainWindow form(bench.context);
    form.resize(800, 600);
    form.show();
    QCoreApplication::processEvents(); // the window's first paint is not part of a scan

    std::printf("Folder scan through Add All FLAC File(s) In Folder (offscreen), 5 alternated "
                "pairs with find, medians\n");
    std::printf("%8s %8s %10s %10s %8s %12s %12s %8s\n", "files", "folders", "scan ms", "find ms",
                "x find", "us per file", "longest gap", "passes");
    for (const auto& [folders, files] : {std::pair{100, 1000}, {500, 5000}, {2000, 20000}}) {
        const QString root = work + QStringLiteral("/tree%1").arg(files);
        makeTree(root, folders, files / folders);
        int found = 0;
        std::vector<double> findMs, scanMs, ratios, gaps;
        int rows = 0, passes = 0;
        // One untimed pair first: the file system caches.
        for (int pair = 0; pair <= 5; ++pair) {
            const double find = runFindMs(root, &found);
            form.sourceList->clearRows();
            const ScanFigures figures = bench.scan(form, root, {});
            if (pair == 0)
                continue;
            findMs.push_back(find);
            scanMs.push_back(figures.ms);
            ratios.push_back(figures.ms / find);
            gaps.push_back(figures.longestGapMs);
            rows = figures.rows;
            passes = figures.passes;
        }
        if (rows != found)
            std::printf("MISMATCH: %d rows, find saw %d files\n", rows, found);
        const double scan = median(scanMs);
        std::printf("%8d %8d %10.1f %10.1f %8.2f %12.2f %9.1f ms %8d\n", files, folders, scan,
                    median(findMs), median(ratios), scan * 1000.0 / files,
                    *std::max_element(gaps.begin(), gaps.end()), passes);
        std::printf("RESULT|folder scan, %d files in %d folders (offscreen)|%.0f ms (%.1f us per "
                    "file, longest gap %.0f ms)|find -iname: %.0f ms (ratio %.2f); 5 pairs\n",
                    files, folders, scan, scan * 1000.0 / files,
                    *std::max_element(gaps.begin(), gaps.end()), median(findMs), median(ratios));
    }

    // The list keeps growing: add the 20,000-file tree three times without clearing and
    // time each successive block of 5,000 rows.
    std::printf("\nGrowing list: 20,000-file tree added 3 times without clearing\n");
    form.sourceList->clearRows();
    std::vector<int> marks;
    for (int rows = 5000; rows <= 60000; rows += 5000)
        marks.push_back(rows);
    std::vector<double> at;
    double longestGap = 0;
    double elapsed = 0;
    for (int round = 0; round < 3; ++round) {
        const int before = form.sourceList->rowCount();
        std::vector<int> roundMarks;
        for (int mark : marks)
            if (mark > before && mark <= before + 20000)
                roundMarks.push_back(mark);
        const ScanFigures scan = bench.scan(form, work + QStringLiteral("/tree20000"), roundMarks);
        for (double ms : scan.msAtRows)
            at.push_back(elapsed + ms);
        elapsed += scan.ms;
        longestGap = std::max(longestGap, scan.longestGapMs);
    }
    std::printf("%14s %16s\n", "rows", "us per file");
    for (std::size_t i = 0; i < at.size(); ++i) {
        const double blockMs = at[i] - (i == 0 ? 0.0 : at[i - 1]);
        std::printf("%6d-%-7d %16.2f\n", marks[i] - 4999, marks[i], blockMs * 1000.0 / 5000);
    }
    std::printf("rows %d, longest gap %.1f ms\n", form.sourceList->rowCount(), longestGap);

    // A drop of the same tree takes every file ("*.*"), covers included.
    form.sourceList->clearRows();
    const QString tree = work + QStringLiteral("/tree20000");
    bench.heartbeat.start();
    QElapsedTimer timer;
    timer.start();
    // The list hands a drop over through the event queue; one pass delivers it.
    emit form.sourceList->filesDropped({tree});
    QCoreApplication::processEvents();
    waitUntilAdded(form);
    const double dropMs = timer.nsecsElapsed() / 1e6;
    bench.heartbeat.stop();
    std::printf("\nDrop of the 20,000-file tree: %d rows in %.1f ms (%.2f us per row), longest "
                "gap %.1f ms\n",
                form.sourceList->rowCount(), dropMs, dropMs * 1000.0 / form.sourceList->rowCount(),
                bench.heartbeat.longestGapMs);
    std::printf("reports shown %d\n", bench.messages.shown);
    return 0;
}
