// Whether a modal dialog of the program is open, as the run asks before each next step.
#include "platform/qt_modal_dialogs.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDialog>
#include <QObject>
#include <gtest/gtest.h>

TEST(QtModalDialogs, WhatWaitsRunsOnlyOnceTheLastModalDialogHasClosed) {
    platform::QtModalDialogs modals;
    QObject context;
    int ran = 0;
    modals.whenClosed(&context, [&ran] { ++ran; });
    ASSERT_TRUE(testenv::waitUntil([&ran] { return ran == 1; })) << "none open: soon";

    QDialog outer;
    outer.setWindowModality(Qt::ApplicationModal);
    outer.show();
    QDialog inner;
    inner.setWindowModality(Qt::ApplicationModal);
    inner.show();
    EXPECT_TRUE(modals.open());
    modals.whenClosed(&context, [&ran] { ++ran; });
    QCoreApplication::processEvents();
    inner.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1) << "one dialog is still open";
    outer.close();
    EXPECT_TRUE(testenv::waitUntil([&ran] { return ran == 2; }));
    EXPECT_FALSE(modals.open());

    // What waits for a context that is gone is dropped.
    outer.show();
    {
        QObject gone;
        modals.whenClosed(&gone, [&ran] { ++ran; });
    }
    outer.close();
    modals.whenClosed(&context, [&ran] { ran += 10; });
    EXPECT_TRUE(testenv::waitUntil([&ran] { return ran >= 12; }));
    EXPECT_EQ(ran, 12);
}
