// The source list with 100,000 rows: append them all, delete one row with the
// Delete key, clear the list with "Clear List". Prints milliseconds for each, in wall
// and in CPU time (user + system), and the resident memory the rows took.
//
// Rows go in as the program adds a folder tree: in slices of about 10 ms from the event
// loop, which lays out, scrolls to the last row and repaints the list between slices.

#include "support/fake_platform.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>
#include <utility>

namespace {

double cpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// VmRSS of /proc/self/status, in kB.
long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;

    // Scripted dialogs and an in-memory settings store: nothing here may wait for a user.
    fakes::TestApp bench;
    shell::AppContext& context = bench.context;
    MainWindow window(context);
    window.load();
    window.show();
    QCoreApplication::processEvents();

    const long residentBeforeKb = residentKb();
    QElapsedTimer timer;
    timer.start();
    double cpuFrom = cpuMs();
    const auto cpuSpent = [&cpuFrom] {
        const double now = cpuMs();
        return now - std::exchange(cpuFrom, now);
    };
    int added = 0;
    int slices = 0;
    QEventLoop adding;
    QTimer slice;
    QObject::connect(&slice, &QTimer::timeout, [&] {
        ++slices;
        QElapsedTimer inSlice;
        inSlice.start();
        while (added < rows && inSlice.elapsed() < 10) {
            ++added;
            window.sourceList->appendRow(
                QStringLiteral("/music/album %1/track %2.flac").arg(added / 10).arg(added));
        }
        if (added == rows)
            adding.quit();
    });
    slice.start(0);
    adding.exec();
    slice.stop();
    QCoreApplication::processEvents();
    const qint64 appendMs = timer.restart();
    const double appendCpuMs = cpuSpent();
    const long residentAfterKb = residentKb();
    timer.restart();
    cpuSpent();

    window.sourceList->selectRow(rows / 2);
    QTest::keyClick(window.sourceList, Qt::Key_Delete);
    QCoreApplication::processEvents();
    const qint64 deleteMs = timer.restart();
    const double deleteCpuMs = cpuSpent();

    QTest::mouseClick(window.clearButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    const qint64 clearMs = timer.restart();
    const double clearCpuMs = cpuSpent();

    const double bytesPerRow = (residentAfterKb - residentBeforeKb) * 1024.0 / rows;
    std::printf("source list, %d rows: append all %lld ms, CPU %.0f ms (%d slices of ~10 ms "
                "through the event loop; %.0f bytes per row), delete one %lld ms, CPU %.1f ms, "
                "clear %lld ms, CPU %.1f ms\n",
                rows, static_cast<long long>(appendMs), appendCpuMs, slices, bytesPerRow,
                static_cast<long long>(deleteMs), deleteCpuMs, static_cast<long long>(clearMs),
                clearCpuMs);
    std::printf("RESULT|source list: append %d rows through the event loop|%lld ms, CPU %.0f ms|"
                "%.1f us per row; %.0f bytes per row\n",
                rows, static_cast<long long>(appendMs), appendCpuMs, appendMs * 1000.0 / rows,
                bytesPerRow);
    std::printf("RESULT|source list: delete one of %d rows|%lld ms, CPU %.1f ms|\n", rows,
                static_cast<long long>(deleteMs), deleteCpuMs);
    std::printf("RESULT|source list: clear %d rows|%lld ms, CPU %.1f ms|\n", rows - 1,
                static_cast<long long>(clearMs), clearCpuMs);
    return window.sourceList->rowCount() == 0 ? 0 : 1;
}
