// Every test program runs on the offscreen platform, with its settings, temporary
// folder and home pointed into a throwaway folder: window tests with a QApplication,
// feature tests with a QGuiApplication, as the core links no widgets.

#include "support/test_env.h"

#ifdef ONDAVELL_TEST_WINDOWS
#include "ui/player_module.h"

#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testenv::isolateUserFolders();
    TestApplication app(argc, argv);
#ifdef ONDAVELL_TEST_WINDOWS
    // The player is linked in: the results windows need no module of the build's.
    ui::usePlayerParts(ondavell_player_parts());
#endif
    return RUN_ALL_TESTS();
}
