/*
 * Checks the AddFolder helpers against real trees built in a fresh temporary folder.
 * ListFolderFiles gives the matching file names of one folder as a one-based array.
 * CollectSubfolders grows a list of folder paths in place. BrowseForFolder returns the answer of a
 * fake dialog. In the trees given to scantree::make, a name ending in a slash stands for a folder.
 * Results are passed through sorted() wherever the order of the listing is not what a test checks.
 */
#include "scan_tree.h"
#include "shell/failure.h"
#include "sources/add_folder.h"
#include "support/fake_platform.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using AddFolder::CollectSubfolders;
using AddFolder::ListFolderFiles;
using scantree::sorted;

namespace {

// Removes the first root.size() characters of each path, so with root "/t/A" the path "/t/A/B/"
// becomes "/B/". It assumes every path starts with root. The list is taken by value, so the
// caller's list is unchanged.
QStringList relative(QStringList folders, const QString& root) {
    for (QString& folder : folders)
        folder.remove(0, root.size());
    return folders;
}

} // namespace

TEST(ListFolderFiles, MatchesWildcardsWithoutLetterCaseAndIncludesHiddenFiles) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {"a.flac", "b.FLAC", "c.mp3", ".hidden.flac", "noext", "x.flacx",
                          "sub.flac/inner.flac"});
    // Letter case is ignored ("b.FLAC"), and a leading-dot name is taken. "x.flacx" is rejected
    // because the pattern must match the whole name. The folder "sub.flac" is left out even though
    // its name fits.
    EXPECT_EQ(sorted(ListFolderFiles(root, QStringLiteral("*.flac")).names()),
              (QStringList{".hidden.flac", "a.flac", "b.FLAC"}));
    // "*.*" takes every file, also one without a dot; never a folder.
    EXPECT_EQ(sorted(ListFolderFiles(root + QLatin1Char('/'), QStringLiteral("*.*")).names()),
              (QStringList{".hidden.flac", "a.flac", "b.FLAC", "c.mp3", "noext", "x.flacx"}));
    // "?" stands for exactly one character, so "?.MP3" matches only "c.mp3".
    EXPECT_EQ(sorted(ListFolderFiles(root, QStringLiteral("?.MP3")).names()), QStringList{"c.mp3"});
}

TEST(ListFolderFiles, GivesOneBasedNamesAndAnEmptyArrayForNoMatch) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {"only.flac"});
    const AddFolder::FileNameArray one = ListFolderFiles(root, QStringLiteral("*.flac"));
    // highestIndex is the last valid one-based index: one match gives 1 and name(1), while no
    // match gives 0.
    ASSERT_EQ(one.highestIndex(), 1);
    EXPECT_EQ(one.name(1), QStringLiteral("only.flac"));
    EXPECT_EQ(ListFolderFiles(root, QStringLiteral("*.wav")).highestIndex(), 0);
    // A folder that is not there is no failure: there is simply nothing in it.
    EXPECT_EQ(
        ListFolderFiles(root + QStringLiteral("/missing"), QStringLiteral("*.*")).highestIndex(),
        0);
}

TEST(ListFolderFiles, ListsLinksToFilesButNeverFifosOrDanglingLinks) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {"real.flac"});
    // A FIFO whose name fits the pattern shows that only files count, not every entry that is not
    // a folder.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/x.flac")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/real.flac"), root + QStringLiteral("/l.flac")));
    // "gone" never exists, so d.flac dangles and is left out, while l.flac, a link to a real file,
    // is listed.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/gone"), root + QStringLiteral("/d.flac")));
    EXPECT_EQ(sorted(ListFolderFiles(root, QStringLiteral("*.flac")).names()),
              (QStringList{"l.flac", "real.flac"}));
}

TEST(ListFolderFiles, RaisesAFailureForAPathThatIsNoFolder) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {"file.flac"});
    // Unlike a missing path, an existing path that is a file makes the listing throw
    // shell::Failure.
    EXPECT_THROW(ListFolderFiles(root + QStringLiteral("/file.flac"), QStringLiteral("*.*")),
                 shell::Failure);
}

TEST(CollectSubfolders, AppendsSubfoldersLevelByLevelAfterWhatTheCollectionHeld) {
    const QString root = testenv::freshFolder() + QStringLiteral("/A");
    scantree::make(root, {"B/E/", "C/", "B/file.flac"});
    // "/before/" stays first and untouched: new folders are appended behind the existing entries,
    // each ending in a slash like the start entry.
    QStringList folders{QStringLiteral("/before/"), root + QLatin1Char('/')};
    CollectSubfolders(folders, true);
    // Two kept entries plus B, C and B/E make 5; the file B/file.flac adds nothing.
    ASSERT_EQ(folders.size(), 5);
    EXPECT_EQ(folders.mid(0, 2), (QStringList{"/before/", root + QLatin1Char('/')}));
    const QStringList below = relative(folders.mid(2), root);
    // The order within one level is not fixed, so only the first two are sorted; B/E, one level
    // deeper, must come after both.
    EXPECT_EQ(sorted(below.mid(0, 2)), (QStringList{"/B/", "/C/"}));
    EXPECT_EQ(below.at(2), QStringLiteral("/B/E/"));

    QStringList firstLevel{root + QLatin1Char('/')};
    // With false, only the direct children of the entries are added, so B/E is not reached.
    CollectSubfolders(firstLevel, false);
    EXPECT_EQ(sorted(relative(firstLevel.mid(1), root)), (QStringList{"/B/", "/C/"}));
}

TEST(CollectSubfolders, LeavesOutHiddenFoldersAndQuestionMarkNamesWithAllBelowThem) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {".hidden/deep/", "what?/deep/", "plain/deep/"});
    QStringList folders{root + QLatin1Char('/')};
    CollectSubfolders(folders, true);
    // ".hidden" and "what?" are both skipped, and their "deep" children never appear, because a
    // folder that is left out is not entered.
    EXPECT_EQ(relative(folders.mid(1), root), (QStringList{"/plain/", "/plain/deep/"}));
}

TEST(CollectSubfolders, FollowsLinksButEntersNoFolderTwiceSoLoopsEnd) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {"B/", "C/"});
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/B/up"))); // a loop
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/B"), root + QStringLiteral("/C/toB")));
    const QString outside = testenv::freshFolder();
    scantree::make(outside, {"O/"});
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/C/out")));
    QStringList folders{root + QLatin1Char('/')};
    CollectSubfolders(folders, true);
    // B/up leads back to root and C/toB to B; both are already in the list and are not added
    // again. C/out leads outside the tree and is collected under its link path, together with its
    // child O.
    EXPECT_EQ(sorted(relative(folders.mid(1), root)),
              (QStringList{"/B/", "/C/", "/C/out/", "/C/out/O/"}));
}

TEST(CollectSubfolders, StopsWhenAskedTo) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {"a/1/", "b/2/"});
    QStringList folders{root + QLatin1Char('/')};
    // The stop callback answers true before any folder is read, so only the start entry remains.
    CollectSubfolders(folders, true, [] { return true; });
    EXPECT_EQ(folders, QStringList{root + QLatin1Char('/')});
}

TEST(CollectSubfolders, TheRootGivesPathsWithADoubledSeparator) {
    // Picking "/" starts the collection with "//"; a first level is enough to see it.
    QStringList folders{QStringLiteral("//")};
    // "//" plus a name gives "//tmp/". This reads the real system root, so it checks only the
    // shape of the paths and that one of two common top folders is present.
    CollectSubfolders(folders, false);
    ASSERT_GT(folders.size(), 1);
    for (const QString& folder : folders.mid(1)) {
        EXPECT_TRUE(folder.startsWith(QLatin1String("//"))) << folder.toStdString();
        // The check for hidden folders looks at the part after the doubled separator.
        EXPECT_FALSE(folder.mid(2).startsWith(QLatin1Char('.'))) << folder.toStdString();
    }
    EXPECT_TRUE(folders.contains(QStringLiteral("//tmp/")) ||
                folders.contains(QStringLiteral("//usr/")));
}

TEST(BrowseForFolder, PassesThePromptAndEndsThePathAtANul) {
    fakes::Dialogs dialogs;
    // The second answer has seven code units, with a NUL at index 2, and the result must stop
    // before the NUL. Once the answers run out, the third call gives an empty string.
    dialogs.folderAnswers = {QStringLiteral("/music"), QString::fromUtf16(u"/x\0junk", 7)};
    EXPECT_EQ(AddFolder::BrowseForFolder(dialogs, nullptr, QStringLiteral("Pick:")),
              QStringLiteral("/music"));
    EXPECT_EQ(AddFolder::BrowseForFolder(dialogs, nullptr, QStringLiteral("Pick:")),
              QStringLiteral("/x"));
    EXPECT_EQ(AddFolder::BrowseForFolder(dialogs, nullptr, QStringLiteral("Pick:")), QString());
    // All three calls, the empty one included, passed the same prompt to the dialog.
    EXPECT_EQ(dialogs.prompts, QStringList(3, QStringLiteral("Pick:")));
}
