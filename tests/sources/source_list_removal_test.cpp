/*
 * Tests that the main window's source list loses rows only through Delete, a double-click or Clear
 * List, and that long row texts stay whole. Each test gets a fresh fake app and a loaded main
 * window built from its context; `rows()` reads the list back for checking.
 */
#include "support/fake_platform.h"
#include "ui/main_window.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

struct SourceList : testing::Test {
    fakes::TestApp app;
    // Declared after `app`, so the window is built from an app context that already exists.
    std::unique_ptr<MainWindow> window = [this] {
        auto made = std::make_unique<MainWindow>(app.context);
        made->load();
        return made;
    }();
    QStringList rows() const {
        QStringList all;
        // Row positions here run from 1 to `rowCount()`.
        for (int i = 1; i <= window->sourceList->rowCount(); ++i)
            all << window->sourceList->rowText(i);
        return all;
    }
};

} // namespace

TEST_F(SourceList, DeleteAndDoubleClickRemoveOnlyTheSelectedRow) {
    for (const char* path : {"/m/a.flac", "/m/b.flac", "/m/a.flac", "/m/c.flac"})
        window->sourceList->addRow(QLatin1String(path));

    // Nothing selected: no change, no message.
    QTest::keyClick(window->sourceList, Qt::Key_Delete);
    window->removeSelectedSource();
    EXPECT_EQ(rows().size(), 4);

    // Duplicates stay separate rows; removing one leaves the other.
    window->sourceList->selectRow(3);
    // Backspace and other keys remove nothing; only Delete does.
    QTest::keyClick(window->sourceList, Qt::Key_Backspace);
    QTest::keyClick(window->sourceList, Qt::Key_A);
    EXPECT_EQ(rows().size(), 4);
    window->sourceList->selectRow(3);
    QTest::keyClick(window->sourceList, Qt::Key_Delete);
    EXPECT_EQ(rows(), QStringList({"/m/a.flac", "/m/b.flac", "/m/c.flac"}));

    // A real double-click on a row removes that row.
    window->show();
    // `topLevelItem` counts from 0, so index 1 is the second row, "/m/b.flac".
    const QRect second = window->sourceList->visualItemRect(window->sourceList->topLevelItem(1));
    // The click selects the row first, so the double-click acts on a selected row.
    QTest::mouseClick(window->sourceList->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(window->sourceList->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(rows(), QStringList({"/m/a.flac", "/m/c.flac"}));
    EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(SourceList, ClearListEmptiesTheListAndIsHarmlessWhenEmpty) {
    window->clearList();
    EXPECT_TRUE(rows().isEmpty());
    window->sourceList->addRow(QStringLiteral("/m/a.flac"));
    window->sourceList->addRow(QStringLiteral("/m/b.flac"));
    QTest::mouseClick(window->clearButton, Qt::LeftButton);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(SourceList, RowsKeepTheirWholeTextBeyondTheColumnEdge) {
    const QString longPath =
        QStringLiteral("/music/") + QString(400, QLatin1Char('x')) + QStringLiteral(".flac");
    window->sourceList->addRow(longPath);
    EXPECT_EQ(window->sourceList->rowText(1), longPath);
    // Asking for a row past the last gives an empty text rather than failing.
    EXPECT_EQ(window->sourceList->rowText(2), QString());
}
