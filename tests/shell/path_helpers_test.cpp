#include "shell/failure.h"
#include "shell/path_helpers.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace shell;

TEST(PathHelpers, FileNamePartTakesTheTextAfterTheLastSeparator) {
    EXPECT_EQ(FileNamePart(QStringLiteral("/music/a.flac")), QStringLiteral("a.flac"));
    EXPECT_EQ(FileNamePart(QStringLiteral("a.flac")), QStringLiteral("a.flac"));
    EXPECT_EQ(FileNamePart(QStringLiteral("/music/")), QString());
    EXPECT_EQ(FileNamePart(QStringLiteral("//song.flac")), QStringLiteral("song.flac"));
}

TEST(PathHelpers, StripExtensionDropsOnlyTheLastExtension) {
    EXPECT_EQ(StripExtension(QStringLiteral("a.b.flac")), QStringLiteral("a.b"));
    EXPECT_EQ(StripExtension(QStringLiteral(".mp3")), QString());
    EXPECT_THROW(StripExtension(QStringLiteral("noextension")), InvalidArgument);
    try {
        StripExtension(QStringLiteral("x"));
        ADD_FAILURE() << "a name without a dot must be refused";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(), QStringLiteral("Invalid procedure call or argument"));
    }
}

TEST(PathHelpers, FileExistsCountsFoldersAndLinksEvenDanglingOnes) {
    const QString folder = testenv::freshFolder();
    EXPECT_TRUE(FileExists(folder));
    EXPECT_FALSE(FileExists(QString()));
    EXPECT_FALSE(FileExists(folder + QStringLiteral("/missing.flac")));
    const QString dangling = folder + QStringLiteral("/dangling");
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/nowhere"), dangling));
    EXPECT_TRUE(FileExists(dangling));
}

TEST(PathHelpers, DeleteFileQuietlyIgnoresEveryFailure) {
    const QString folder = testenv::freshFolder();
    DeleteFileQuietly(folder + QStringLiteral("/missing"));
    DeleteFileQuietly(QString());
    DeleteFileQuietly(folder); // a folder is not a file: nothing happens
    EXPECT_TRUE(QFileInfo(folder).isDir());
    const QString file = folder + QStringLiteral("/x.mp3");
    testenv::writeFile(file, "x");
    DeleteFileQuietly(file);
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(PathHelpers, DesktopFolderEndsWithOneSeparatorAndHoldsNoNul) {
    QString raw;
    const QString desktop = DesktopFolder(raw);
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
    const QString desktop = DesktopFolder(raw);
    qputenv("HOME", savedHome);
    EXPECT_TRUE(raw.isEmpty());
    EXPECT_EQ(desktop, home + QLatin1Char('/'));
}
