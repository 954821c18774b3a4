// The yardstick for the program's start-up and its first seconds: a bare Qt window of the
// main window's size, in an executable that links Qt Widgets alone, so that the
// difference to the program is everything the program loads and does before its window
// paints (and while it settles). Run by bench_window_run in the modes of window_probe.h.
// With BENCH_BARE_TEXT set it shows one caption, and so pays for the font database as any
// window with text does.

#include "window_probe.h"

#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    windowbench::LoopProbe probe;
    if (!windowbench::watchStartup(qgetenv(windowbench::kModeVariable),
                                   QStringLiteral("bareWindow"), probe))
        return 2;
    QWidget window;
    window.setObjectName(QStringLiteral("bareWindow"));
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.setFixedSize(536, 331);
    if (!qEnvironmentVariableIsEmpty(windowbench::kBareTextVariable))
        (new QLabel(QStringLiteral("Start Converting"), &window))->move(10, 10);
    window.show();
    return app.exec();
}
