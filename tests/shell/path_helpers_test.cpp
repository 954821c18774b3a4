#include "shell/failure.h"
#include "shell/path_helpers.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace shell;

TEST(PathHelpers, FileNamePartTakesTheTextAfterTheLastSeparator) {
    EXPECT_EQ(fileNamePart(QStringLiteral("/music/a.flac")), QStringLiteral("a.flac"));
    EXPECT_EQ(fileNamePart(QStringLiteral("a.flac")), QStringLiteral("a.flac"));
    EXPECT_EQ(fileNamePart(QStringLiteral("/music/")), QString());
    EXPECT_EQ(fileNamePart(QStringLiteral("//song.flac")), QStringLiteral("song.flac"));
}

TEST(PathHelpers, StripExtensionDropsOnlyTheLastExtension) {
    EXPECT_EQ(stripExtension(QStringLiteral("a.b.flac")), QStringLiteral("a.b"));
    EXPECT_EQ(stripExtension(QStringLiteral(".mp3")), QString());
    EXPECT_THROW(stripExtension(QStringLiteral("noextension")), InvalidArgument);
    try {
        stripExtension(QStringLiteral("x"));
        ADD_FAILURE() << "a name without a dot must be refused";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(), QStringLiteral("Invalid procedure call or argument"));
    }
}

TEST(PathHelpers, FileExistsCountsFoldersAndLinksEvenDanglingOnes) {
    const QString folder = testenv::freshFolder();
    EXPECT_TRUE(fileExists(folder));
    EXPECT_FALSE(fileExists(QString()));
    EXPECT_FALSE(fileExists(folder + QStringLiteral("/missing.flac")));
    const QString dangling = folder + QStringLiteral("/dangling");
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/nowhere"), dangling));
    EXPECT_TRUE(fileExists(dangling));
}

TEST(PathHelpers, DeleteFileQuietlyIgnoresEveryFailure) {
    const QString folder = testenv::freshFolder();
    deleteFileQuietly(folder + QStringLiteral("/missing"));
    deleteFileQuietly(QString());
    deleteFileQuietly(folder); // a folder is not a file: nothing happens
    EXPECT_TRUE(QFileInfo(folder).isDir());
    const QString file = folder + QStringLiteral("/x.mp3");
    testenv::writeFile(file, "x");
    deleteFileQuietly(file);
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(PathHelpers, DesktopFolderEndsWithOneSeparatorAndHoldsNoNul) {
    QString raw;
    const QString desktop = desktopFolder(raw);
    EXPECT_TRUE(desktop.endsWith(QLatin1Char('/')));
    EXPECT_FALSE(desktop.endsWith(QStringLiteral("//")));
    EXPECT_FALSE(desktop.contains(QChar(u'\0')));
    EXPECT_TRUE(raw.isEmpty() || raw.endsWith(QChar(u'\0')));
}

TEST(PathHelpers, DesktopFolderFallsBackToHomeWithoutADesktop) {
    const QByteArray savedHome = qgetenv("HOME");
    const QString home = testenv::freshFolder(QStringLiteral("home"));
    qputenv("HOME", QFile::encodeName(home));
    QString raw;
    const QString desktop = desktopFolder(raw);
    qputenv("HOME", savedHome);
    EXPECT_TRUE(raw.isEmpty());
    EXPECT_EQ(desktop, home + QLatin1Char('/'));
}
