// The source list with 100,000 rows: append them all, delete one row with the
// Delete key, clear the list with "Clear List". Prints milliseconds for each.
//
// Rows go in as the program adds a folder tree: in slices of about 10 ms from the event
// loop, which lays out, scrolls to the last row and repaints the list between slices.

#include "support/fake_platform.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <cstdio>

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

    QElapsedTimer timer;
    timer.start();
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

    window.sourceList->selectRow(rows / 2);
    QTest::keyClick(window.sourceList, Qt::Key_Delete);
    QCoreApplication::processEvents();
    const qint64 deleteMs = timer.restart();

    QTest::mouseClick(window.clearButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    const qint64 clearMs = timer.restart();

    std::printf("source list, %d rows: append all %lld ms (%d slices of ~10 ms through the event "
                "loop), delete one %lld ms, clear %lld ms\n",
                rows, static_cast<long long>(appendMs), slices, static_cast<long long>(deleteMs),
                static_cast<long long>(clearMs));
    std::printf("RESULT|source list: append %d rows through the event loop|%lld ms|%.1f us per "
                "row\n",
                rows, static_cast<long long>(appendMs), appendMs * 1000.0 / rows);
    std::printf("RESULT|source list: delete one of %d rows|%lld ms|\n", rows,
                static_cast<long long>(deleteMs));
    std::printf("RESULT|source list: clear %d rows|%lld ms|\n", rows - 1,
                static_cast<long long>(clearMs));
    return window.sourceList->rowCount() == 0 ? 0 : 1;
}
