// ondavell-convert at the library door: links in a shared output folder, paths and
// lists longer than the system takes, targets that are not files, and the part files of
// saves that were killed.

#include "cli/convert_program.h"
#include "sources/folder_scan.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using clitest::contentOf;
using clitest::ConvertProgram;
using clitest::Outcome;

// A neighbour who can write the shared output folder makes "ArtistA" a link to the
// victim's folder before the run; the user's own link "ArtistB" is theirs to use.
TEST_F(ConvertProgram, ANeighboursLinkInTheOutputFolderIsRefusedAndTheUsersOwnIsFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user's can only be made as root";
    for (const char* folder :
         {"lib/ArtistA/Album1", "lib/ArtistB/Album2", "victim/Album1", "mine", "shared"})
        QDir(work).mkpath(QLatin1String(folder));
    makeFlacs({QStringLiteral("lib/ArtistA/Album1/01.flac"),
               QStringLiteral("lib/ArtistB/Album2/02.flac")},
              0.5);
    const QString precious = work + QStringLiteral("/victim/Album1/01.mp3");
    testenv::writeFile(precious, "the victim's own file");
    ASSERT_TRUE(
        QFile::link(work + QStringLiteral("/victim"), work + QStringLiteral("/shared/ArtistA")));
    ASSERT_EQ(::lchown(QFile::encodeName(work + QStringLiteral("/shared/ArtistA")).constData(),
                       65534, 65534),
              0);
    ASSERT_TRUE(
        QFile::link(work + QStringLiteral("/mine"), work + QStringLiteral("/shared/ArtistB")));

    const Outcome tree = runScript(QStringLiteral("\"$CONVERT\" -r -o shared lib"));
    // The victim's file newer than the source is no target up to date either.
    const Outcome update = runScript(QStringLiteral(
        "touch -d '+1 hour' victim/Album1/01.mp3 && \"$CONVERT\" -r -u -o shared lib"));
    // Relative names from a list take the same way under the output folder.
    const Outcome listed = runScript(QStringLiteral(
        "cd lib && printf 'ArtistA/Album1/01.flac\\n' | \"$CONVERT\" --files-from - -o ../shared"));

    for (const Outcome& result : {tree, update, listed}) {
        EXPECT_EQ(result.exitCode, 1) << result.shown();
        EXPECT_EQ(
            result.errorLines
                .filter(QStringLiteral(
                    "ArtistA/Album1/01.mp3: 'ArtistA' is a link of another user's; not saved"))
                .size(),
            1)
            << result.shown();
    }
    EXPECT_EQ(contentOf(precious), QByteArray("the victim's own file"));
    EXPECT_EQ(testenv::entryNames(work + QStringLiteral("/victim/Album1")),
              QStringList{QStringLiteral("01.mp3")});
    EXPECT_EQ(testenv::fileNames(work + QStringLiteral("/mine/Album2")),
              QStringList{QStringLiteral("02.mp3")});
    EXPECT_TRUE(
        tree.errorLines.last().startsWith(QStringLiteral("1 converted, 0 skipped, 1 failed")));
}

QString modeOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("missing");
    return QString::number(status.st_mode & 0777, 8);
}

// A neighbour's links in a shared library lead to the user's private files: none is
// followed, each is named once; the user's own link is followed. A result or a copied
// picture is readable by no more people than its source.
TEST_F(ConvertProgram, NeighboursLinksInTheLibraryAreNotFollowedAndResultsKeepTheirReaders) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user's can only be made as root";
    for (const char* folder : {"lib/Album", "private/Folder"})
        QDir(work).mkpath(QLatin1String(folder));
    makeFlacs({QStringLiteral("lib/Album/01.flac"), QStringLiteral("private/diary.flac"),
               QStringLiteral("private/mine.flac"), QStringLiteral("private/Folder/x.flac")},
              0.5);
    testenv::writeFile(work + QStringLiteral("/private/id_ed25519"), "PRIVATE KEY");
    testenv::runTool(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=red:s=32x32"), QStringLiteral("-frames:v"),
                      QStringLiteral("1"), work + QStringLiteral("/lib/Album/folder.jpg")});
    const auto neighbours = [&](const QString& target, const QString& link) {
        ASSERT_TRUE(QFile::link(work + target, work + link));
        ASSERT_EQ(::lchown(QFile::encodeName(work + link).constData(), 65534, 65534), 0);
    };
    neighbours(QStringLiteral("/private/diary.flac"), QStringLiteral("/lib/Album/02.flac"));
    neighbours(QStringLiteral("/private/id_ed25519"), QStringLiteral("/lib/Album/cover.jpg"));
    neighbours(QStringLiteral("/private/Folder"), QStringLiteral("/lib/Linked"));
    ASSERT_TRUE(QFile::link(work + QStringLiteral("/private/mine.flac"),
                            work + QStringLiteral("/lib/Album/03.flac")));
    for (const char* file : {"lib/Album/01.flac", "private/diary.flac"})
        QFile::setPermissions(work + QLatin1Char('/') + QLatin1String(file),
                              QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(work + QStringLiteral("/private/mine.flac"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                              QFile::ReadOther);
    QFile::setPermissions(work + QStringLiteral("/lib/Album/folder.jpg"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

    const Outcome tree = runScript(QStringLiteral("umask 022 && \"$CONVERT\" -r -o out lib"));
    const Outcome listed =
        runScript(QStringLiteral("printf 'lib/Album/02.flac\\nlib/Album/01.flac\\n' | \"$CONVERT\" "
                                 "--files-from - -o listed"));

    EXPECT_EQ(tree.exitCode, 1) << tree.shown();
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/out/Linked")));
    EXPECT_EQ(testenv::fileNames(work + QStringLiteral("/out/Album")),
              QStringList({QStringLiteral("01.mp3"), QStringLiteral("03.mp3"),
                           QStringLiteral("folder.jpg")}));
    for (const char* skipped : {"lib/Album/02.flac", "lib/Linked"})
        EXPECT_EQ(tree.errorLines
                      .filter(QStringLiteral("%1: a link of another user's; skipped")
                                  .arg(QLatin1String(skipped)))
                      .size(),
                  1)
            << skipped << tree.shown();
    EXPECT_EQ(tree.errorLines
                  .filter(QStringLiteral("Album/cover.jpg: a link of another user's; not copied"))
                  .size(),
              1)
        << tree.shown();
    EXPECT_EQ(modeOf(work + QStringLiteral("/out/Album/01.mp3")), QStringLiteral("600"));
    EXPECT_EQ(modeOf(work + QStringLiteral("/out/Album/03.mp3")), QStringLiteral("644"));
    EXPECT_EQ(modeOf(work + QStringLiteral("/out/Album/folder.jpg")), QStringLiteral("640"));

    EXPECT_EQ(listed.exitCode, 1) << listed.shown();
    EXPECT_EQ(listed.errorLines
                  .filter(QStringLiteral("lib/Album/02.flac: a link of another user's; skipped"))
                  .size(),
              1)
        << listed.shown();
    EXPECT_EQ(testenv::fileNames(work + QStringLiteral("/listed/lib/Album")),
              QStringList{QStringLiteral("01.mp3")});
}

// A chain of 20,000 folders is walked kDeepestFolders levels down in little memory and
// on a small stack, and the first folder left out is named.
TEST_F(ConvertProgram, AFolderChainOfAnyDepthIsEnteredOnlySoFarAndWhereItStopsIsNamed) {
    makeFlacs({QStringLiteral("lib/top.flac")}, 0.3);
    int folder = ::open(QFile::encodeName(work + QStringLiteral("/lib")).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < 20000 && folder >= 0; ++level) {
        ASSERT_EQ(::mkdirat(folder, "d", 0700), 0);
        const int below = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = below;
    }
    ASSERT_GE(folder, 0);
    ::close(folder);

    const Outcome result = runScript(
        QStringLiteral("ulimit -s 2048 && ulimit -v 400000 && \"$CONVERT\" -r -o out lib; "
                       "status=$?; rm -rf lib; exit $status"));

    EXPECT_EQ(result.exitCode, 1) << result.shown();
    const QStringList named = result.errorLines.filter(QStringLiteral("folders deep"));
    ASSERT_EQ(named.size(), 1) << result.shown();
    EXPECT_EQ(named[0], QStringLiteral("ondavell-convert: ") + work + QStringLiteral("/lib") +
                            QStringLiteral("/d").repeated(sources::kDeepestFolders + 1) +
                            QStringLiteral(": more than 256 folders deep; skipped"));
    EXPECT_TRUE(result.errorLines.last().startsWith(QStringLiteral("1 converted, 1 skipped")))
        << result.shown();
}

// Makes `depth` nested folders of 200 characters below `top` and returns the deepest.
QString deepFolder(const QString& top, int depth) {
    QString folder = top;
    for (int level = 0; level < depth; ++level)
        folder += QLatin1Char('/') + QString(200, QLatin1Char(char('d' + level % 20)));
    return folder;
}

// Paths and lists longer than the system takes are named and counted, never passed over
// in silence; a target path at the limit and a name at the limit still save.
TEST_F(ConvertProgram, PathsAndListsLongerThanTheSystemTakesAreNamedAndCountedFailed) {
    ASSERT_TRUE(testenv::makeFlac(work + QStringLiteral("/song.flac"), 0.5));
    // A folder of the tree whose path is longer than 4096 bytes, reached from its parent.
    const QString parent = deepFolder(QStringLiteral("lib"), 19);
    const Outcome made = runScript(
        QStringLiteral(
            "mkdir -p '%1' && cp song.flac lib/shallow.flac && cd '%1' && mkdir -p '%2/%2' && "
            "cp %3song.flac '%2/%2/deep.flac' && mkdir '%2/%2/more' && "
            "cp '%2/%2/deep.flac' '%2/%2/more/Deeper.FLAC' && cp '%2/%2/deep.flac' "
            "'%2/%2/~skipped.flac'")
            .arg(parent, QString(200, QLatin1Char('z')), QStringLiteral("../").repeated(20)));
    ASSERT_EQ(made.exitCode, 0) << made.shown();
    QDir(work).mkdir(QStringLiteral("out"));
    const Outcome tree = run(
        {QStringLiteral("-r"), QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("lib")});
    EXPECT_EQ(tree.exitCode, 1);
    // Each FLAC file of the folder too deep to open by its path is named.
    const QStringList tooLong = tree.errorLines.filter(
        QStringLiteral("a path longer than the system's limit (4096 bytes); not converted"));
    ASSERT_EQ(tooLong.size(), 2) << tree.shown();
    EXPECT_EQ(tooLong.filter(QStringLiteral("/deep.flac: ")).size(), 1);
    EXPECT_EQ(tooLong.filter(QStringLiteral("/more/Deeper.FLAC: ")).size(), 1);
    EXPECT_TRUE(
        tree.errorLines.last().startsWith(QStringLiteral("1 converted, 0 skipped, 2 failed")))
        << tree.errorLines.last().toStdString();

    // An endless list is refused at its first entry longer than a path, in either form.
    for (const QString& form : {QString(), QStringLiteral(" -0")}) {
        const Outcome endless = runScript(
            QStringLiteral("ulimit -v 2000000; \"$CONVERT\" -o out --files-from /dev/zero%1")
                .arg(form));
        EXPECT_EQ(endless.exitCode, 1) << endless.shown();
        EXPECT_EQ(endless.errorLines
                      .filter(QStringLiteral("/dev/zero: an entry longer than the system's "
                                             "path limit (4096 bytes)"))
                      .size(),
                  1)
            << endless.shown();
    }

    // A target path of 4087 bytes, and a source name of 255 bytes that ".mp3" makes
    // too long: shortened as the window shortens it.
    QString deep = work + QStringLiteral("/t");
    while (4078 - QFile::encodeName(deep).size() - 1 > 255)
        deep += QLatin1Char('/') + QString(200, QLatin1Char('e'));
    deep += QLatin1Char('/') + QString(4078 - QFile::encodeName(deep).size() - 1, QLatin1Char('f'));
    ASSERT_EQ(QFile::encodeName(deep).size(), 4078);
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString longName = QString(252, QLatin1Char('n')) + QStringLiteral(".fl");
    ASSERT_TRUE(QFile::copy(work + QStringLiteral("/song.flac"), work + '/' + longName));
    const Outcome limits = run({QStringLiteral("-o"), deep, QStringLiteral("song.flac"), longName});
    EXPECT_EQ(limits.exitCode, 0) << limits.shown();
    EXPECT_TRUE(QFileInfo(deep + QStringLiteral("/song.mp3")).isFile());
    EXPECT_EQ(testenv::entryNames(deep),
              (QStringList{QStringLiteral(".ondavell-manifest"),
                           QString(251, QLatin1Char('n')) + QStringLiteral(".mp3"),
                           QStringLiteral("song.mp3")}));
    // Paths this long are beyond a removal by path.
    runScript(QStringLiteral("rm -rf lib t"));
}

// With -u a folder or a FIFO at a target's name is no MP3 up to date; a part file left
// by a save whose writer is gone goes at the next save into its folder, one whose writer
// still holds it stays.
TEST_F(ConvertProgram, TargetsThatAreNoFilesAreConvertedAndPartFilesOfKilledSavesRemoved) {
    makeFlacs({QStringLiteral("song.flac"), QStringLiteral("other.flac")}, 0.5);
    const Outcome made = runScript(QStringLiteral(
        "mkdir -p out/song.mp3 && mkfifo out/other.mp3 && touch -d '+1 hour' out/* && "
        "touch out/.ondavell-$(sh -c 'echo $$')-AbCdEf.part"));
    ASSERT_EQ(made.exitCode, 0) << made.shown();
    // A writer that lives and holds its part file locked.
    QProcess writer;
    writer.setWorkingDirectory(work);
    writer.start(QStringLiteral("bash"),
                 {QStringLiteral("-c"),
                  QStringLiteral("exec flock -o -x out/.ondavell-$$-GhIjKl.part cat")});
    ASSERT_TRUE(writer.waitForStarted());
    const QString held = QStringLiteral("out/.ondavell-%1-GhIjKl.part").arg(writer.processId());
    ASSERT_TRUE(testenv::waitUntil([&] {
        return testenv::runTool(QStringLiteral("sh"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("cd '%1' && { flock -n %2 true || echo held; }")
                                     .arg(work, held)}) == "held\n";
    }));

    const Outcome result = run({QStringLiteral("-u"), QStringLiteral("-o"), QStringLiteral("out"),
                                QStringLiteral("song.flac"), QStringLiteral("other.flac")});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errorLines.filter(QStringLiteral("] ")).size(), 2) << result.shown();
    EXPECT_EQ(
        result.errorLines.filter(QStringLiteral("out/song.mp3: Is a directory; not saved")).size(),
        1)
        << result.shown();
    EXPECT_TRUE(QFileInfo(work + QStringLiteral("/out/other.mp3")).isFile());
    EXPECT_TRUE(
        result.errorLines.last().startsWith(QStringLiteral("1 converted, 0 skipped, 1 failed")));
    EXPECT_EQ(testenv::entryNames(work + QStringLiteral("/out")),
              (QStringList{QFileInfo(held).fileName(), QStringLiteral(".ondavell-manifest"),
                           QStringLiteral("other.mp3"), QStringLiteral("song.mp3")}));
    writer.kill();
    writer.waitForFinished();
}

} // namespace
