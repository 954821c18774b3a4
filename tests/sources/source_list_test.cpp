// The source list on the main window: its buttons and keys reach the list and the adder.
#include "scan_tree.h"
#include "shell/model_rows.h"
#include "support/fake_platform.h"
#include "ui/main_window.h"

#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

struct SourceList : testing::Test {
    fakes::TestApp app;
    std::unique_ptr<MainWindow> window = [this] {
        auto made = std::make_unique<MainWindow>(app.context);
        made->load();
        return made;
    }();
    QStringList rows() const { return scantree::rows(*window->sourceList); }
};

} // namespace

TEST_F(SourceList, TheAddingButtonsFillTheListThroughTheirDialogs) {
    app.dialogs.fileAnswers = {{"/m/picked.flac"}};
    QTest::mouseClick(window->addFilesButton, Qt::LeftButton);
    EXPECT_EQ(rows(), QStringList{"/m/picked.flac"});

    // The folder tree comes under the busy pointer, which is the arrow again after it.
    const QString root = testenv::freshFolder();
    scantree::make(root, {"a.flac", "B/b.flac"});
    app.dialogs.folderAnswers = {root};
    int pointerSeen = -1;
    QObject::connect(window->sourceList->model(), &QAbstractItemModel::rowsInserted,
                     [&] { pointerSeen = window->pointer().value(); });
    QTest::mouseClick(window->addFolderButton, Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return !window->adding(); }));
    EXPECT_EQ(scantree::withoutPrefix(rows().mid(1), root), (QStringList{"/a.flac", "/B/b.flac"}));
    EXPECT_EQ(pointerSeen, 11);
    EXPECT_EQ(window->pointer().value(), 0);

    const QString samples = app.context.appFolder + QStringLiteral("/Samples");
    scantree::make(samples, {"one.flac"});
    QTest::mouseClick(window->samplesButton, Qt::LeftButton);
    EXPECT_EQ(rows().last(), samples + QStringLiteral("/one.flac"));
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_EQ(app.messages.shown.front().buttons, platform::MsgButtons::YesNo);
}

TEST_F(SourceList, DeleteAndDoubleClickRemoveOnlyTheSelectedRow) {
    for (const char* path : {"/m/a.flac", "/m/b.flac", "/m/a.flac", "/m/c.flac"})
        window->sourceList->appendRow(QLatin1String(path));

    // Nothing selected: no change, no message.
    QTest::keyClick(window->sourceList, Qt::Key_Delete);
    EXPECT_EQ(rows().size(), 4);

    // Duplicates stay separate rows; removing one leaves the other.
    window->sourceList->selectRow(3);
    QTest::keyClick(window->sourceList, Qt::Key_Backspace);
    QTest::keyClick(window->sourceList, Qt::Key_A);
    EXPECT_EQ(rows().size(), 4);
    window->sourceList->selectRow(3);
    QTest::keyClick(window->sourceList, Qt::Key_Delete);
    EXPECT_EQ(rows(), QStringList({"/m/a.flac", "/m/b.flac", "/m/c.flac"}));

    // A real double-click on a row removes that row.
    window->show();
    const QRect second = window->sourceList->rowRect(2);
    QTest::mouseClick(window->sourceList->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(window->sourceList->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(rows(), QStringList({"/m/a.flac", "/m/c.flac"}));
    EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(SourceList, ClearListEmptiesTheListAndIsHarmlessWhenEmpty) {
    QTest::mouseClick(window->clearButton, Qt::LeftButton);
    EXPECT_TRUE(rows().isEmpty());
    window->sourceList->appendRow(QStringLiteral("/m/a.flac"));
    window->sourceList->appendRow(QStringLiteral("/m/b.flac"));
    QTest::mouseClick(window->clearButton, Qt::LeftButton);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(app.messages.shown.empty());
}

// "Clear List" while a folder tree is being added empties the list, and the scan goes on
// appending the rest of the tree after it.
TEST_F(SourceList, ClearListDuringAScanLetsTheScanGoOnAfterTheEmptiedList) {
    const QString root = testenv::freshFolder();
    QStringList tree;
    for (int folder = 0; folder < 40; ++folder)
        for (int track = 0; track < 10; ++track)
            tree << QStringLiteral("F%1/%2.flac").arg(folder, 2, 10, QLatin1Char('0')).arg(track);
    scantree::make(root, tree);
    // A list that takes its time with each row keeps the scan going well past the click.
    bool cleared = false;
    QObject::connect(window->sourceList->model(), &QAbstractItemModel::rowsInserted, [&] {
        QElapsedTimer row;
        row.start();
        while (row.nsecsElapsed() < 500'000) {
        }
        if (!std::exchange(cleared, true))
            QTimer::singleShot(0, window->clearButton,
                               [&] { QTest::mouseClick(window->clearButton, Qt::LeftButton); });
    });
    app.dialogs.folderAnswers = {root};
    QTest::mouseClick(window->addFolderButton, Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return !window->adding(); }));

    const QStringList after = scantree::withoutPrefix(rows(), root + QLatin1Char('/'));
    ASSERT_FALSE(after.isEmpty());
    EXPECT_LT(after.size(), tree.size() - 1);
    EXPECT_EQ(after, tree.mid(tree.size() - after.size()));
    EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(SourceList, RowsKeepTheirWholeTextBeyondTheColumnEdge) {
    const QString longPath =
        QStringLiteral("/music/") + QString(400, QLatin1Char('x')) + QStringLiteral(".flac");
    window->sourceList->appendRow(longPath);
    EXPECT_EQ(window->sourceList->rowText(1), longPath);
    EXPECT_EQ(window->sourceList->rowText(2), QString());
}

// "Open With Ondavell": what the command line names goes in as a drop of the same paths,
// relative names taken from the working folder, file addresses as their paths.
TEST_F(SourceList, FilesAndFoldersNamedOnTheCommandLineGoInAsADropWould) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {"one.flac", "tree/b.flac", "tree/a.flac", "tree/.hid/x.flac"});
    const QString previous = QDir::currentPath();
    QDir::setCurrent(root);
    window->addFromCommandLine({QStringLiteral("one.flac"), QStringLiteral("./tree/"),
                                QUrl::fromLocalFile(root + "/one.flac").toString(),
                                QStringLiteral("missing.flac")});
    QDir::setCurrent(previous);
    ASSERT_TRUE(testenv::waitUntil([&] { return !window->adding(); }));
    EXPECT_EQ(scantree::withoutPrefix(rows(), root),
              (QStringList{"/one.flac", "/tree/a.flac", "/tree/b.flac", "/one.flac"}));
}

// Rows added below the visible ones bring the last of them into view, by any way of
// adding; the row the user selected stays selected.
TEST_F(SourceList, TheLastAddedRowScrollsIntoViewAndTheSelectionStays) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ui::SourceListView& list = *window->sourceList;
    const auto lastRowVisible = [&] {
        const QRect row = list.rowRect(list.rowCount());
        return !row.isEmpty() && list.viewport()->rect().contains(row);
    };
    for (int i = 0; i < 3; ++i)
        list.appendRow(QStringLiteral("/m/%1.flac").arg(i));
    list.selectRow(2);

    const QString root = testenv::freshFolder();
    QStringList names;
    for (int i = 0; i < 30; ++i)
        names << QStringLiteral("f%1.flac").arg(i, 2, 10, QLatin1Char('0'));
    scantree::make(root, names);
    window->addDropped({root});
    ASSERT_TRUE(testenv::waitUntil([&] { return !window->adding(); }));
    EXPECT_TRUE(testenv::waitUntil(lastRowVisible));
    EXPECT_EQ(list.rowCount(), 33);

    list.scrollToTop();
    app.dialogs.fileAnswers = {{"/m/picked.flac"}};
    QTest::mouseClick(window->addFilesButton, Qt::LeftButton);
    EXPECT_TRUE(testenv::waitUntil(lastRowVisible));
    EXPECT_EQ(list.selectedRow(), 2);
}

namespace {

// Each row as the list paints it, as a screen reader reads its cell, and as its text.
QStringList seenRows(ui::SourceListView& list) {
    // The view lays its rows out in the event loop; a screen reader asks after that.
    QCoreApplication::processEvents();
    QStringList painted;
    QStringList read;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&list);
    for (int row = 0; row < list.rowCount(); ++row) {
        painted << list.model()->index(row, 0).data().toString();
        if (QAccessibleInterface* cell = table->tableInterface()->cellAt(row, 0))
            read << cell->text(QAccessible::Name);
    }
    EXPECT_EQ(painted, read);
    EXPECT_EQ(painted, scantree::rows(list));
    return painted;
}

} // namespace

// The packed rows hold every text whole, wherever a row is added or removed, and the
// run started from the list takes what the user sees; rows removed afterwards are passed
// over by the run, the others followed to where they now stand.
TEST_F(SourceList, TheRowsShownAreTheRowsARunTakesAfterAddingDeletingAndClearing) {
    ui::SourceListView& list = *window->sourceList;
    const QStringList batch = {QStringLiteral("/m/a.flac"), QString::fromUtf8("/m/ß 🎵 é.flac"),
                               QStringLiteral("/m/") + QString(300, QLatin1Char('x'))};
    list.appendRows(batch);
    list.appendRow(QStringLiteral("/m/z.flac"));
    list.appendRows({});
    EXPECT_EQ(seenRows(list), batch + QStringList{"/m/z.flac"});

    shell::ModelRows taken(*list.model());
    EXPECT_EQ(taken.paths(), seenRows(list));

    // The first and the last rows go, by the Delete key, then the new first one by a
    // double-click.
    window->show();
    list.selectRow(1);
    QTest::keyClick(&list, Qt::Key_Delete);
    list.selectRow(3);
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(seenRows(list), batch.mid(1, 2));
    EXPECT_EQ(list.selectedRow(), 2) << "the row above the removed last one is selected";
    EXPECT_EQ(
        (std::vector<int>{taken.rowNow(1), taken.rowNow(2), taken.rowNow(3), taken.rowNow(4)}),
        (std::vector<int>{0, 1, 2, 0}));
    EXPECT_FALSE(list.removeRow(3));
    EXPECT_FALSE(list.removeRow(0));

    list.appendRow(QStringLiteral("/m/after.flac"));
    EXPECT_EQ(seenRows(list), batch.mid(1, 2) + QStringList{"/m/after.flac"});
    EXPECT_EQ(taken.count(), 3);

    QTest::mouseClick(window->clearButton, Qt::LeftButton);
    EXPECT_TRUE(seenRows(list).isEmpty());
    EXPECT_EQ(taken.rowNow(2), 0);
    EXPECT_EQ(list.rowText(1), QString());
    list.appendRow(QStringLiteral("/m/again.flac"));
    EXPECT_EQ(seenRows(list), QStringList{"/m/again.flac"});
}
