// Every test program runs with a QApplication on the offscreen platform, with its
// settings, temporary folder and home pointed into a throwaway folder.

#include "support/test_env.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testenv::isolateUserFolders();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
