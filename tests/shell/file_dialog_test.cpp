#include "platform/qt_platform.h"
#include "support/test_env.h"

#include <QAbstractItemModel>
#include <QFileDialog>
#include <QListView>
#include <gtest/gtest.h>

// The open dialog lists FLAC files whatever the letter case of their extension.
TEST(OpenFilesDialog, ListsFlacFilesInAnyLetterCase) {
    const QString folder = testenv::freshFolder();
    for (const char* name : {"a.flac", "B.FLAC", "c.Flac", "d.mp3", "e.txt"})
        testenv::writeFile(folder + QLatin1Char('/') + QLatin1String(name), "x");
    const auto dialog = platform::makeOpenFilesDialog(
        nullptr, QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"),
        QStringLiteral("Flac Files (*.flac)"));
    dialog->setDirectory(folder);
    dialog->show();
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    QStringList shown;
    ASSERT_TRUE(testenv::waitUntil([&] {
        shown.clear();
        const QModelIndex parent = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(parent); ++row)
            shown << view->model()->index(row, 0, parent).data().toString();
        return shown.size() >= 3;
    }));
    shown.sort();
    EXPECT_EQ(shown, QStringList({"B.FLAC", "a.flac", "c.Flac"}));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
}

// Whatever the user picked, the folder joined with each name gives back every path.
TEST(OpenFilesDialog, NameTextJoinsBackToThePickedPaths) {
    using platform::composeNameText;
    const QChar nul(u'\0');
    EXPECT_EQ(composeNameText({}), QString());
    EXPECT_EQ(composeNameText({"/m/a.flac"}), QStringLiteral("/m/a.flac"));
    EXPECT_EQ(composeNameText({"/m/b.flac", "/m/a.flac"}),
              QStringLiteral("/m") + nul + "b.flac" + nul + "a.flac");
    EXPECT_EQ(composeNameText({"/m/x/b.flac", "/m/y/a.flac"}),
              QStringLiteral("/m") + nul + "x/b.flac" + nul + "y/a.flac");
    EXPECT_EQ(composeNameText({"/a.flac", "/b.flac"}),
              QStringLiteral("/") + nul + "a.flac" + nul + "b.flac");
    EXPECT_EQ(composeNameText({"/music/a.flac", "/other/b.flac"}),
              QStringLiteral("/") + nul + "music/a.flac" + nul + "other/b.flac");
    // A folder whose name merely starts like another is not above it.
    EXPECT_EQ(composeNameText({"/m/ab/x.flac", "/m/a/y.flac"}),
              QStringLiteral("/m") + nul + "ab/x.flac" + nul + "a/y.flac");
}
