/*
 * Checks the sources folder helpers on real trees. listFolderFiles returns the matching names of
 * one folder in natural, case-blind order. collectSubfolders appends subfolder paths level by
 * level to a list it is given. FlacTreeScan walks a tree one step() at a time, with callbacks for
 * each file and for the links and folders it passes over. Trees are made with scantree, raw
 * non-UTF-8 names with makeRaw, and links with QFile::link. Paths are compared unsorted after
 * relative() strips the root, since the order is part of each check.
 */
#include "scan_tree.h"
#include "shell/failure.h"
#include "sources/folder_scan.h"
#include "support/fake_platform.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using sources::collectSubfolders;
using sources::listFolderFiles;

namespace {

// Removes the first root.size() characters of each path, so every path must start with root.
QStringList relative(QStringList folders, const QString& root) {
    for (QString& folder : folders)
        folder.remove(0, root.size());
    return folders;
}

} // namespace

TEST(listFolderFiles, MatchesWildcardsWithoutLetterCaseAndIncludesHiddenFiles) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {"a.flac", "b.FLAC", "c.mp3", ".hidden.flac", "noext", "x.flacx",
                          "sub.flac/inner.flac"});
    // The result already comes ordered, so it is compared without sorted().
    EXPECT_EQ(listFolderFiles(root, QStringLiteral("*.flac")),
              (QStringList{".hidden.flac", "a.flac", "b.FLAC"}));
    // "*.*" takes every file, also one without a dot; never a folder.
    EXPECT_EQ(listFolderFiles(root + QLatin1Char('/'), QStringLiteral("*.*")),
              (QStringList{".hidden.flac", "a.flac", "b.FLAC", "c.mp3", "noext", "x.flacx"}));
    EXPECT_EQ(listFolderFiles(root, QStringLiteral("?.MP3")), QStringList{"c.mp3"});
}

TEST(listFolderFiles, GivesNamesInNaturalOrderIgnoringLetterCase) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {"93 d.flac", "71 c.flac", "41 b.flac", "05 a.flac", "Track 10.flac",
                          "track 2.flac", "Track 1.flac", "B.flac", "a.flac", "C.flac"});
    // Digit runs compare as numbers and letters ignore case: "a" < "B" < "C", and "Track 1" <
    // "track 2" < "Track 10". Names starting with digits come before the others.
    EXPECT_EQ(listFolderFiles(root, QStringLiteral("*.flac")),
              (QStringList{"05 a.flac", "41 b.flac", "71 c.flac", "93 d.flac", "a.flac", "B.flac",
                           "C.flac", "Track 1.flac", "track 2.flac", "Track 10.flac"}));
}

TEST(listFolderFiles, GivesNothingForNoMatchOrAMissingFolder) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {"only.flac"});
    EXPECT_EQ(listFolderFiles(root, QStringLiteral("*.wav")), QStringList());
    // A folder that is not there is no failure: there is simply nothing in it.
    EXPECT_EQ(listFolderFiles(root + QStringLiteral("/missing"), QStringLiteral("*.*")),
              QStringList());
}

TEST(listFolderFiles, ListsRegularFilesAndLinksToThemOnly) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {"real.flac", "sub.flac/"});
    // "sub.flac/" is a folder and f.flac a link to it, and makeSpecialEntries adds entries that
    // are neither files nor folders. Of all these, only real.flac and its link l.flac are listed.
    ASSERT_TRUE(scantree::makeSpecialEntries(root));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/real.flac"), root + QStringLiteral("/l.flac")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/gone"), root + QStringLiteral("/d.flac")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/sub.flac"), root + QStringLiteral("/f.flac")));
    EXPECT_EQ(listFolderFiles(root, QStringLiteral("*.flac")),
              (QStringList{"l.flac", "real.flac"}));
}

TEST(listFolderFiles, TakesQuestionMarksButNoNameThatIsNotUtf8) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {"what?.flac"});
    ASSERT_TRUE(scantree::makeRaw(root, scantree::kBadName));
    // The text the bad name decodes to names this other file; it is listed once, for itself.
    scantree::make(root, {scantree::kDecodedBadName});
    // The raw bad name is skipped, and the real file whose name equals its decoded text is listed
    // exactly once. "what?.flac" shows that a question mark in a file name is accepted.
    EXPECT_EQ(listFolderFiles(root, QStringLiteral("*.flac")),
              (QStringList{scantree::kDecodedBadName, "what?.flac"}));
}

TEST(listFolderFiles, RaisesAFailureForAPathThatIsNoFolder) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {"file.flac"});
    EXPECT_THROW(listFolderFiles(root + QStringLiteral("/file.flac"), QStringLiteral("*.*")),
                 shell::Failure);
}

TEST(collectSubfolders, AppendsSubfoldersLevelByLevelAfterWhatTheCollectionHeld) {
    const QString root = testenv::freshFolder() + QStringLiteral("/A");
    scantree::make(root, {"C/", "B/E/", "B/d 10/", "B/D 9/", "a/", "B/file.flac"});
    QStringList folders{QStringLiteral("/before/"), root + QLatin1Char('/')};
    collectSubfolders(folders, true);
    // Two kept entries plus the six folders a, B, C, D 9, d 10 and E make 8; B/file.flac adds
    // nothing.
    ASSERT_EQ(folders.size(), 8);
    EXPECT_EQ(folders.mid(0, 2), (QStringList{"/before/", root + QLatin1Char('/')}));
    // Each level grouped by parent, each group in natural name order.
    EXPECT_EQ(relative(folders.mid(2), root),
              (QStringList{"/a/", "/B/", "/C/", "/B/D 9/", "/B/d 10/", "/B/E/"}));

    QStringList firstLevel{root + QLatin1Char('/')};
    collectSubfolders(firstLevel, false);
    // With false, only the three direct children are added.
    EXPECT_EQ(relative(firstLevel.mid(1), root), (QStringList{"/a/", "/B/", "/C/"}));
}

TEST(collectSubfolders, EntersQuestionMarkNamesButNotHiddenOrNonUtf8FoldersNorBelowThem) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {".hidden/deep/", "what?/deep/", "plain/deep/", "bad\uFFFD/deep/"});
    ASSERT_TRUE(scantree::makeRaw(root, "bad\xff/"));
    ASSERT_TRUE(scantree::makeRaw(root, "bad\xff/hidden by its parent/"));
    QStringList folders{root + QLatin1Char('/')};
    collectSubfolders(folders, true);
    EXPECT_EQ(relative(folders.mid(1), root),
              (QStringList{"/bad\uFFFD/", "/plain/", "/what?/", "/bad\uFFFD/deep/", "/plain/deep/",
                           "/what?/deep/"}));
}

TEST(collectSubfolders, FollowsLinksButEntersNoFolderTwiceSoLoopsEnd) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {"B/", "C/"});
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/B/up"))); // a loop
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/B"), root + QStringLiteral("/C/toB")));
    const QString outside = testenv::freshFolder();
    scantree::make(outside, {"O/"});
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/C/out")));
    QStringList folders{root + QLatin1Char('/')};
    collectSubfolders(folders, true);
    // toB and up lead to folders already collected and add nothing; out leads to a new folder, and
    // it and O are collected under the link path.
    EXPECT_EQ(relative(folders.mid(1), root), (QStringList{"/B/", "/C/", "/C/out/", "/C/out/O/"}));
}

// A neighbour's link in a shared tree is neither entered nor listed by the window's scans
// (the folder button, drops); the user's own links are. The FLAC tree scan of the
// terminal names each it passes over.
TEST(collectSubfolders, FollowOnlyTheUsersOwnLinks) {
    // Only root can give a link another owner, so without root the test is skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user's can only be made as root";
    const QString root = testenv::freshFolder();
    const QString outside = testenv::freshFolder();
    scantree::make(root, {"A/a.flac"});
    scantree::make(outside, {"Private/p.flac", "diary.flac"});
    const auto link = [&](const QString& target, const QString& name, bool neighbours) {
        const QString path = root + QLatin1Char('/') + name;
        ASSERT_TRUE(QFile::link(outside + target, path));
        if (neighbours) {
            // lchown changes the owner of the link itself, not of its target.
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }
    };
    link(QStringLiteral("/Private"), QStringLiteral("Theirs"), true);
    link(QStringLiteral("/diary.flac"), QStringLiteral("A/theirs.flac"), true);
    link(QStringLiteral("/Private"), QStringLiteral("Mine"), false);
    link(QStringLiteral("/diary.flac"), QStringLiteral("A/mine.flac"), false);

    QStringList folders{root + QLatin1Char('/')};
    collectSubfolders(folders, true);
    // Theirs is not entered even though it leads to the same Private folder as Mine, and
    // theirs.flac is not listed beside mine.flac.
    EXPECT_EQ(relative(folders.mid(1), root), (QStringList{"/A/", "/Mine/"}));
    EXPECT_EQ(listFolderFiles(root + QStringLiteral("/A"), QStringLiteral("*.flac")),
              (QStringList{"a.flac", "mine.flac"}));

    QStringList passedOver;
    const QStringList found =
        relative(sources::flacFilesInTree(root, [](const QString&, const QString&) {}), root);
    sources::FlacTreeScan scan(
        root, [](const QString&, const QString&) {}, [](const QString&) {});
    scan.whenOthersLink([&](const QString& path) { passedOver << path; });
    // step() returns false once nothing is left, so the empty loop drives the scan to its end.
    while (scan.step()) {
    }
    EXPECT_EQ(found, (QStringList{"/A/a.flac", "/A/mine.flac", "/Mine/p.flac"}));
    // Passed-over links are reported by their own path, without a trailing slash, in the order the
    // scan meets them.
    EXPECT_EQ(relative(passedOver, root), (QStringList{"/Theirs", "/A/theirs.flac"}));
}

// A folder chain deeper than the scans enter: the folder button's scan and the FLAC tree
// scan go kDeepestFolders levels down, and the tree scan names the first folder it
// leaves out.
TEST(collectSubfolders, EnterNoDeeperThanTheirBound) {
    const QString root = testenv::freshFolder();
    QString deepest = root;
    // Builds root/d/d/... with kDeepestFolders + 3 levels and one file per level, named by its
    // depth.
    for (int level = 1; level <= sources::kDeepestFolders + 3; ++level) {
        deepest += QStringLiteral("/d");
        ASSERT_TRUE(QDir().mkdir(deepest));
        testenv::writeFile(deepest + QStringLiteral("/%1.flac").arg(level), "x");
    }
    QStringList folders{root + QLatin1Char('/')};
    collectSubfolders(folders, true);
    // The start entry plus exactly kDeepestFolders levels; the three deeper folders are not
    // collected.
    EXPECT_EQ(folders.size(), 1 + sources::kDeepestFolders);

    QStringList tooDeep;
    QStringList found;
    sources::FlacTreeScan scan(
        root, [](const QString&, const QString&) {}, [&](const QString& path) { found << path; });
    scan.whenTooDeep([&](const QString& folder) { tooDeep << folder; });
    while (scan.step()) {
    }
    // One file per entered level gives kDeepestFolders files, the last at the deepest entered
    // level. tooDeep holds only the first folder past the bound, not all three.
    ASSERT_EQ(found.size(), sources::kDeepestFolders);
    EXPECT_TRUE(found.last().endsWith(QStringLiteral("/d/%1.flac").arg(sources::kDeepestFolders)));
    EXPECT_EQ(tooDeep,
              QStringList{root + QStringLiteral("/d").repeated(sources::kDeepestFolders + 1)});
}

TEST(collectSubfolders, StopsWhenAskedTo) {
    const QString root = testenv::freshFolder();
    scantree::make(root, {"a/1/", "b/2/"});
    QStringList folders{root + QLatin1Char('/')};
    // The stop callback answers true at once, so nothing is appended.
    collectSubfolders(folders, true, [] { return true; });
    EXPECT_EQ(folders, QStringList{root + QLatin1Char('/')});
}

TEST(collectSubfolders, TheRootGivesPathsWithADoubledSeparator) {
    // Picking "/" starts the collection with "//"; a first level is enough to see it.
    QStringList folders{QStringLiteral("//")};
    // This reads the real system root, so only the shape of the paths and one of two common top
    // folders are checked.
    collectSubfolders(folders, false);
    ASSERT_GT(folders.size(), 1);
    for (const QString& folder : folders.mid(1)) {
        EXPECT_TRUE(folder.startsWith(QLatin1String("//"))) << folder.toStdString();
        EXPECT_FALSE(folder.mid(2).startsWith(QLatin1Char('.'))) << folder.toStdString();
    }
    EXPECT_TRUE(folders.contains(QStringLiteral("//tmp/")) ||
                folders.contains(QStringLiteral("//usr/")));
}

TEST(browseForFolder, PassesThePromptAndStartAndEndsThePathAtANul) {
    fakes::Dialogs dialogs;
    // The second answer has a NUL at index 2, so "/x" is returned; once the answers run out, the
    // third call gives an empty string.
    dialogs.folderAnswers = {QStringLiteral("/music"), QString::fromUtf16(u"/x\0junk", 7)};
    const auto pick = [&] {
        return sources::browseForFolder(dialogs, QStringLiteral("Pick:"), QStringLiteral("/s"));
    };
    EXPECT_EQ(pick(), QStringLiteral("/music"));
    EXPECT_EQ(pick(), QStringLiteral("/x"));
    EXPECT_EQ(pick(), QString());
    EXPECT_EQ(dialogs.prompts, QStringList(3, QStringLiteral("Pick:")));
    // Every call, the empty one included, passed both the prompt and the start folder "/s" to the
    // dialog.
    EXPECT_EQ(dialogs.folderPickerStarts, QStringList(3, QStringLiteral("/s")));
}
