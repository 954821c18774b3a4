/*
 * Checks the path helpers against real scratch folders and links. It covers taking a name from a
 * path, existence that counts dangling links, deletion that ignores failures, the desktop folder
 * and its home fallback, and the private temporary folder. The tests change HOME, TEMP and TMPDIR
 * and set them back. temporaryFolder keeps the same fallback for the rest of the process, so each
 * fallback is removed before the next case builds a new one.
 */
#include "shell/failure.h"
#include "shell/path_helpers.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shell;

TEST(PathHelpers, FileNamePartTakesTheTextAfterTheLastSeparator) {
    EXPECT_EQ(fileNamePart(QStringLiteral("/music/a.flac")), QStringLiteral("a.flac"));
    EXPECT_EQ(fileNamePart(QStringLiteral("a.flac")), QStringLiteral("a.flac"));
    // A path that ends in a separator has an empty name part.
    EXPECT_EQ(fileNamePart(QStringLiteral("/music/")), QString());
    // Repeated separators still yield the text after the last one.
    EXPECT_EQ(fileNamePart(QStringLiteral("//song.flac")), QStringLiteral("song.flac"));
}

TEST(PathHelpers, FileExistsCountsFoldersAndLinksEvenDanglingOnes) {
    const QString folder = testenv::freshFolder();
    EXPECT_TRUE(fileExists(folder));
    EXPECT_FALSE(fileExists(QString()));
    EXPECT_FALSE(fileExists(folder + QStringLiteral("/missing.flac")));
    const QString dangling = folder + QStringLiteral("/dangling");
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/nowhere"), dangling));
    // The link counts as existing even though its target does not.
    EXPECT_TRUE(fileExists(dangling));
}

TEST(PathHelpers, DeleteFileQuietlyIgnoresEveryFailure) {
    const QString folder = testenv::freshFolder();
    deleteFileQuietly(folder + QStringLiteral("/missing"));
    deleteFileQuietly(QString());
    // Deleting a folder is ignored, and the folder stays.
    deleteFileQuietly(folder); // a folder is not a file: nothing happens
    EXPECT_TRUE(QFileInfo(folder).isDir());
    const QString file = folder + QStringLiteral("/x.mp3");
    testenv::writeFile(file, "x");
    deleteFileQuietly(file);
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(PathHelpers, DesktopFolderEndsWithOneSeparatorAndHoldsNoNul) {
    QString raw;
    // The raw out-parameter is either empty or ends in a NUL, while the returned path has no NUL
    // and exactly one trailing separator.
    const QString desktop = desktopFolder(raw);
    EXPECT_TRUE(desktop.endsWith(QLatin1Char('/')));
    EXPECT_FALSE(desktop.endsWith(QStringLiteral("//")));
    EXPECT_FALSE(desktop.contains(QChar(u'\0')));
    EXPECT_TRUE(raw.isEmpty() || raw.endsWith(QChar(u'\0')));
}

// A fresh home with no desktop folder makes the helper return the home itself with a trailing
// separator, and leaves raw empty.
TEST(PathHelpers, DesktopFolderFallsBackToHomeWithoutADesktop) {
    const QByteArray savedHome = qgetenv("HOME");
    const QString home = testenv::freshFolder(QStringLiteral("home"));
    qputenv("HOME", QFile::encodeName(home));
    QString raw;
    const QString desktop = desktopFolder(raw);
    // HOME is restored before the checks, so a failed check cannot leak the change to later tests.
    qputenv("HOME", savedHome);
    EXPECT_TRUE(raw.isEmpty());
    EXPECT_EQ(desktop, home + QLatin1Char('/'));
}

// Without TEMP, anyone may create <system temp>/ondavell-<uid> before the user does.
TEST(PathHelpers, ATakenTemporaryFolderNameGivesAFreshPrivateFolderInstead) {
    const QByteArray savedTemp = qgetenv("TEMP");
    const QByteArray savedTmpdir = qgetenv("TMPDIR");
    const QString system = testenv::freshFolder(QStringLiteral("systemp"));
    // An empty TEMP makes the helper fall back to TMPDIR, which points at a scratch folder.
    qputenv("TEMP", "");
    qputenv("TMPDIR", QFile::encodeName(system));
    const QString usual = system + QStringLiteral("/ondavell-") + QString::number(::getuid());
    // lstat does not follow a link at the name. Private means a real folder with mode 0700 that
    // the current user owns.
    const auto isPrivate = [](const QString& folder) {
        struct stat info {};
        return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 &&
               S_ISDIR(info.st_mode) && (info.st_mode & 0777) == 0700 && info.st_uid == ::getuid();
    };

    EXPECT_EQ(temporaryFolder(), usual);
    EXPECT_TRUE(isPrivate(usual));
    // The usual folder is removed so that a link can take its name.
    ASSERT_TRUE(QDir(usual).removeRecursively());
    // A link, a file, or (for root) a folder of someone else's at the name.
    const QString elsewhere = testenv::freshFolder(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QFile::link(elsewhere, usual));
    const QString fallback = temporaryFolder();
    EXPECT_TRUE(fallback.startsWith(usual + QLatin1Char('-'))) << fallback.toStdString();
    // The fallback is the usual name plus a dash and six more characters, hence +7.
    EXPECT_EQ(fallback.size(), usual.size() + 7);
    EXPECT_TRUE(isPrivate(fallback));
    // Later calls return the same fallback.
    EXPECT_EQ(temporaryFolder(), fallback) << "one stand-in for the whole process";
    // Nothing may be written through the link into its target.
    EXPECT_TRUE(testenv::entryNames(elsewhere).isEmpty());
    removeFallbackTemporaryFolder();
    EXPECT_FALSE(QFileInfo::exists(fallback));
    QFile::remove(usual);
    // A plain file at the usual name also makes the helper create a private fallback.
    testenv::writeFile(usual, "a file");
    EXPECT_TRUE(isPrivate(temporaryFolder()));
    removeFallbackTemporaryFolder();

    // When even that cannot be made, the reason says where and why.
    const QString notAFolder = system + QStringLiteral("/plain");
    testenv::writeFile(notAFolder, "x");
    // With TMPDIR pointing at a plain file, no folder can be created under it.
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    QString problem;
    EXPECT_TRUE(temporaryFolder(&problem).isEmpty());
    EXPECT_TRUE(problem.contains(notAFolder + QStringLiteral("/ondavell-")))
        << problem.toStdString();
    // The problem text names the attempted path and the system's reason.
    EXPECT_TRUE(problem.contains(QStringLiteral("Not a directory"))) << problem.toStdString();

    // Both variables are put back to the values saved at the start.
    qputenv("TEMP", savedTemp);
    qputenv("TMPDIR", savedTmpdir);
}
