// ondavell-convert keeping a mirror: what --delete may remove, bookkeeping files that
// others can reach, album art that changes, and sources that are links.

#include "cli/convert_program.h"
#include "support/exfat_mount.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

using clitest::contentOf;
using clitest::ConvertProgram;
using clitest::Outcome;

// The summary line without its folder and time: "1 converted, 0 skipped, 0 failed".
QString summary(const Outcome& result) {
    return result.errorLines.value(result.errorLines.size() - 1)
        .section(QStringLiteral(" into"), 0, 0);
}

// Runs as another user (nobody), for what a neighbour does.
const QString kNeighbour = QStringLiteral("setpriv --reuid=65534 --regid=65534 --clear-groups ");

// --delete removes only what the program saved for the library it runs over: never a
// file the date rule took in, one an earlier version's manifest lists, the files of
// another library mirrored into the same folder, or anything when the library is
// missing or empty; on an exFAT card a library folder renamed in letter case alone is
// converted again, not removed.
TEST_F(ConvertProgram, DeleteRemovesOnlyWhatWasSavedForItsLibrary) {
    makeFlacs({QStringLiteral("one/A/01.flac"), QStringLiteral("one/A/02.flac"),
               QStringLiteral("two/B/03.flac"), QStringLiteral("keep/K/04.flac")},
              0.3);
    const auto mirror = [&](const QString& more) {
        return runScript(QStringLiteral("exec \"$CONVERT\" -r -u --delete -j2 -o out ") + more);
    };
    // No manifest: the user's own newer file at a target name is taken in, a
    // neighbour's is not (it is converted over).
    runScript(QStringLiteral("mkdir -p out/A && echo bought >out/A/01.mp3 && "
                             "echo theirs >out/A/02.mp3 && chown 65534 out/A/02.mp3 && "
                             "touch -d '+1 hour' out/A/01.mp3 out/A/02.mp3"));
    EXPECT_EQ(summary(mirror(QStringLiteral("one"))),
              QStringLiteral("1 converted, 1 skipped, 0 failed, 0 removed"));
    EXPECT_EQ(contentOf(work + QStringLiteral("/out/A/01.mp3")), QByteArray("bought"));
    // A second library into the same folder; an earlier version's line for a file of
    // the first library.
    EXPECT_EQ(summary(mirror(QStringLiteral("two"))),
              QStringLiteral("1 converted, 0 skipped, 0 failed, 0 removed"));
    EXPECT_EQ(summary(mirror(QStringLiteral("one"))),
              QStringLiteral("0 converted, 2 skipped, 0 failed, 0 removed"));
    runScript(
        QStringLiteral("printf 'A/old.mp3\\tA/old.flac\\t1\\t1\\t%s\\t%s\\tbitrate=128 kbps\\n' "
                       "$(stat -c %s out/A/02.mp3) $(stat -c %.9Y out/A/02.mp3 | tr -d .) "
                       ">>out/.ondavell-manifest && cp -p out/A/02.mp3 out/A/old.mp3"));

    // With a manifest, the date rule is gone: the user's file at a new target is no
    // target up to date. Removing the first library's sources removes only what was
    // saved for it.
    runScript(QStringLiteral("cp keep/K/04.flac one/A/05.flac && echo mine >out/A/05.mp3 && "
                             "touch -d '+1 hour' out/A/05.mp3"));
    EXPECT_EQ(summary(mirror(QStringLiteral("one"))),
              QStringLiteral("1 converted, 2 skipped, 0 failed, 0 removed"));
    runScript(QStringLiteral("rm one/A/01.flac one/A/02.flac"));
    EXPECT_EQ(summary(mirror(QStringLiteral("one"))),
              QStringLiteral("0 converted, 1 skipped, 0 failed, 1 removed"));
    EXPECT_EQ(testenv::fileNames(work + QStringLiteral("/out/A")),
              QStringList(
                  {QStringLiteral("01.mp3"), QStringLiteral("05.mp3"), QStringLiteral("old.mp3")}));
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/out/B/03.mp3")));

    // A library that is empty (a disk not mounted), not there, or an empty list: nothing
    // is removed, and the run says why.
    runScript(QStringLiteral("mkdir -p empty"));
    for (const auto& [more, why] :
         {std::pair{QStringLiteral("empty"), QStringLiteral("the library '%1/empty' is empty")},
          std::pair{QStringLiteral("gone"), QStringLiteral("'gone' is not there")},
          std::pair{QStringLiteral("--files-from /dev/null"),
                    QStringLiteral("no source was found")}}) {
        const Outcome result = mirror(more);
        EXPECT_TRUE(result.errorLines.contains(
            QStringLiteral("ondavell-convert: nothing removed, since ") + why.arg(work)))
            << result.shown();
    }
    EXPECT_EQ(testenv::fileNames(work + QStringLiteral("/out/A")).size(), 3);
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/out/B/03.mp3")));

    // The walk's folder, not a path: a neighbour's link in place of a target's folder
    // leads no removal to a file of the same name and stamp.
    if (::geteuid() == 0) {
        runScript(QStringLiteral(
            "mkdir -p victim && cp -p out/B/03.mp3 victim/03.mp3 && mv out/B out/B.real && "
            "ln -s ../victim out/B && chown -h 65534 out/B && rm two/B/03.flac && "
            "cp keep/K/04.flac two/04.flac"));
        mirror(QStringLiteral("two"));
        EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/victim/03.mp3")));
    }

    const testenv::ExfatMount card;
    if (!card.mounted())
        GTEST_SKIP() << "no exFAT file system could be mounted here ("
                     << card.reason().toStdString() << ")";
    const auto onCard = [&] {
        return runScript(
            QStringLiteral("exec \"$CONVERT\" -r -u --delete -o '%1' keep").arg(card.folder()));
    };
    EXPECT_EQ(summary(onCard()), QStringLiteral("1 converted, 0 skipped, 0 failed, 0 removed"));
    runScript(QStringLiteral("mv keep/K keep/k"));
    EXPECT_EQ(summary(onCard()), QStringLiteral("1 converted, 0 skipped, 0 failed, 0 removed"));
    EXPECT_EQ(summary(onCard()), QStringLiteral("0 converted, 1 skipped, 0 failed, 0 removed"));
    EXPECT_TRUE(QFileInfo::exists(card.folder() + QStringLiteral("/k/04.mp3")));
}

// Manifest, journal and rewrite are only ever the user's own regular files: a FIFO at
// one of their names is named and passed over, never waited on; a neighbour's leftover
// rewrite stops nothing; a lock taken on the output folder by anyone holds no run up;
// the lock of the user's own runs is waited for with a word after 2 s, and a signal
// ends that wait.
TEST_F(ConvertProgram, BookkeepingFilesNeverBlockOrBreakARun) {
    makeFlacs({QStringLiteral("lib/A/01.flac")}, 0.3);
    const QString journalRefused =
        QStringLiteral("'out/.ondavell-manifest.journal' is not a regular file of the user's own");
    Outcome result = runScript(QStringLiteral(
        "mkdir out && mkfifo out/.ondavell-manifest.journal && exec \"$CONVERT\" -r -o out lib"));
    EXPECT_EQ(result.exitCode, 1) << result.shown();
    EXPECT_EQ(result.errorLines.filter(journalRefused).size(), 2) << result.shown();
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/out/A/01.mp3")));

    result = runScript(QStringLiteral("rm out/.ondavell-manifest.journal && "
                                      "mkfifo out/.ondavell-manifest && "
                                      "exec \"$CONVERT\" -r -u -o out lib"));
    EXPECT_EQ(result.exitCode, 1) << result.shown();
    EXPECT_FALSE(result.errorLines
                     .filter(QStringLiteral("'out/.ondavell-manifest' is not a regular file of "
                                            "the user's own; not read"))
                     .isEmpty())
        << result.shown();

    // A neighbour's empty rewrite, and the folder locked by whoever can open it.
    const QString shared = QString::fromUtf8(
        testenv::runTool(QStringLiteral("mktemp"),
                         {QStringLiteral("-d"), QStringLiteral("/tmp/ondavell-shared.XXXXXX")})
            .trimmed());
    QProcess holder;
    if (::geteuid() == 0) {
        runScript(QStringLiteral("chmod 1777 '%1' && cp -r lib '%1/' && chmod -R a+rX '%1/lib' && "
                                 "%2 touch '%1/.ondavell-manifest.new'")
                      .arg(shared, kNeighbour));
        holder.start(
            QStringLiteral("sh"),
            {QStringLiteral("-c"),
             kNeighbour + QStringLiteral("flock '%1' sh -c 'echo held; read x'").arg(shared)});
        ASSERT_TRUE(holder.waitForReadyRead(10000));
        result = runScript(QStringLiteral("exec \"$CONVERT\" -r -u -o '%1' '%1/lib'").arg(shared));
        EXPECT_EQ(result.exitCode, 0) << result.shown();
        EXPECT_EQ(summary(result), QStringLiteral("1 converted, 0 skipped, 0 failed"));
        result = runScript(QStringLiteral("exec \"$CONVERT\" -r -u -o '%1' '%1/lib'").arg(shared));
        EXPECT_EQ(summary(result), QStringLiteral("0 converted, 1 skipped, 0 failed"));
        holder.closeWriteChannel();
        holder.waitForFinished();
    }
    runScript(QStringLiteral("rm -rf '%1'").arg(shared));

    // Another run of the user's own holds the lock: the run waits, says so, and SIGINT
    // ends it as it ends any run.
    QProcess own;
    own.start(QStringLiteral("sh"),
              {QStringLiteral("-c"),
               QStringLiteral("mkdir -p -m 700 \"$XDG_STATE_HOME/ondavell/locks\" && cd '%1' && "
                              "rm out/.ondavell-manifest && exec flock "
                              "\"$XDG_STATE_HOME/ondavell/locks/$(stat -c %d-%i out)\" "
                              "sh -c 'echo held; read x'")
                   .arg(work)});
    ASSERT_TRUE(own.waitForReadyRead(10000));
    QProcess waiting;
    prepare(
        waiting, clitest::convertProgram(),
        {QStringLiteral("-r"), QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("lib")});
    QByteArray said;
    EXPECT_TRUE(testenv::waitUntil([&] {
        waiting.waitForReadyRead(100);
        said += waiting.readAllStandardError();
        return said.contains("waiting for the lock on the manifest of 'out', which another "
                             "run holds");
    })) << said.toStdString();
    ::kill(pid_t(waiting.processId()), SIGINT);
    EXPECT_TRUE(waiting.waitForFinished(10000));
    EXPECT_EQ(waiting.exitCode(), 128 + SIGINT);
    own.closeWriteChannel();
    own.waitForFinished();
}

// The manifest knows the folder picture each file was made with: -u converts again the
// files whose album art came or changed; a disc folder without art takes its album
// folder's, copied and embedded; the shards of a --list copy art as -r does.
TEST_F(ConvertProgram, AlbumArtThatComesOrChangesIsInTheMirror) {
    makeFlacs({QStringLiteral("lib/Album/CD1/01.flac"), QStringLiteral("lib/Album/CD2/02.flac"),
               QStringLiteral("lib/Solo/03.flac")},
              0.3);
    const auto picture = [&](const QString& path, const QString& colourAndSize) {
        testenv::runTool(QStringLiteral("ffmpeg"),
                         {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                          QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                          QStringLiteral("-i"), QStringLiteral("color=") + colourAndSize,
                          QStringLiteral("-frames:v"), QStringLiteral("1"),
                          work + QLatin1Char('/') + path});
        return contentOf(work + QLatin1Char('/') + path);
    };
    const QByteArray album =
        picture(QStringLiteral("lib/Album/folder.jpg"), QStringLiteral("red:s=32x32"));
    const auto mirror = [&] {
        return run({QStringLiteral("-r"), QStringLiteral("-u"), QStringLiteral("--embed-art"),
                    QStringLiteral("-o"), QStringLiteral("out"), QStringLiteral("lib")});
    };
    EXPECT_EQ(summary(mirror()), QStringLiteral("3 converted, 0 skipped, 0 failed"));
    for (const char* disc : {"CD1/01", "CD2/02"}) {
        const QString below = work + QStringLiteral("/out/Album/") + QLatin1String(disc);
        EXPECT_EQ(testenv::firstPicture(below + QStringLiteral(".mp3")).isEmpty(), false) << disc;
        EXPECT_EQ(contentOf(QFileInfo(below).path() + QStringLiteral("/folder.jpg")), album);
    }
    EXPECT_EQ(summary(mirror()), QStringLiteral("0 converted, 3 skipped, 0 failed"));
    // A cover added, then replaced (with its old date): that album's file again.
    picture(QStringLiteral("lib/Solo/cover.jpg"), QStringLiteral("blue:s=32x32"));
    EXPECT_EQ(summary(mirror()), QStringLiteral("1 converted, 2 skipped, 0 failed"));
    const QByteArray firstCover = testenv::firstPicture(work + QStringLiteral("/out/Solo/03.mp3"));
    EXPECT_FALSE(firstCover.isEmpty());
    runScript(QStringLiteral("touch -r lib/Solo/cover.jpg old"));
    picture(QStringLiteral("lib/Solo/cover.jpg"), QStringLiteral("green:s=48x48"));
    runScript(QStringLiteral("touch -r old lib/Solo/cover.jpg"));
    EXPECT_EQ(summary(mirror()), QStringLiteral("1 converted, 2 skipped, 0 failed"));
    EXPECT_NE(testenv::firstPicture(work + QStringLiteral("/out/Solo/03.mp3")), firstCover);

    const Outcome sharded =
        runScript(QStringLiteral("cd lib && \"$CONVERT\" -r --list -0 -o ../shards . | "
                                 "\"$CONVERT\" -q --files-from - -0 --with-targets -o ../shards"));
    EXPECT_EQ(sharded.exitCode, 0) << sharded.shown();
    EXPECT_EQ(contentOf(work + QStringLiteral("/shards/Album/CD2/folder.jpg")), album);
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/shards/Solo/cover.jpg")));
}

// A source that is a link of the user's own is stamped as the file the job opened: the
// next -u finds its target up to date, and a change to the file it leads to is seen.
TEST_F(ConvertProgram, ASourceThatIsTheUsersOwnLinkIsUpToDateOnTheNextUpdate) {
    makeFlacs({QStringLiteral("real/01.flac")}, 0.3);
    runScript(QStringLiteral("mkdir -p lib/A && ln -s ../../real/01.flac lib/A/01.flac"));
    const QStringList update = {QStringLiteral("-r"), QStringLiteral("-u"), QStringLiteral("-o"),
                                QStringLiteral("out"), QStringLiteral("lib")};
    EXPECT_EQ(summary(run(update)), QStringLiteral("1 converted, 0 skipped, 0 failed"));
    EXPECT_EQ(summary(run(update)), QStringLiteral("0 converted, 1 skipped, 0 failed"));
    ASSERT_TRUE(testenv::makeFlac(work + QStringLiteral("/real/01.flac"), 0.4));
    EXPECT_EQ(summary(run(update)), QStringLiteral("1 converted, 0 skipped, 0 failed"));
}

// -u over a mirror with nothing to do costs about what looking at both trees costs: each
// source is looked at once, each target once through its folder, and each output folder
// is walked to once for all its files. Counted in system calls (strace), the start-up
// taken out by comparing a library of 70 files with one of 10.
TEST_F(ConvertProgram, AnUpToDateMirrorIsCheckedAtTheCostOfLookingAtIt) {
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace counts the system calls";
    const QString mp3 = work + QStringLiteral("/prepared.mp3");
    makeMp3(mp3, 0.3);
    const QString program = standInApp(mp3) + QStringLiteral("/ondavell-convert");
    ASSERT_TRUE(testenv::makeFlac(work + QStringLiteral("/one.flac"), 0.3));
    runScript(QStringLiteral("for i in $(seq 10 79); do mkdir -p big/$((i / 10)) small/1 && "
                             "ln one.flac big/$((i / 10))/$i.flac; done && "
                             "ln big/1/1?.flac small/1/"));
    const auto callsOfUpdate = [&](const QString& library) {
        const Outcome mirrored =
            runProgram(program, {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-o"),
                                 library + ".out", library});
        EXPECT_EQ(mirrored.exitCode, 0) << mirrored.shown();
        const Outcome counted =
            runScript(QStringLiteral("strace -f -c -o %1.calls '%2' -r -u -o %1.out %1 && "
                                     "awk '/ total$/ {print $4}' %1.calls >&2")
                          .arg(library, program));
        EXPECT_EQ(counted.exitCode, 0) << counted.shown();
        EXPECT_TRUE(counted.errorLines.value(0).startsWith(QStringLiteral("0 converted")))
            << counted.shown();
        return counted.errorLines.value(1).toInt();
    };
    const int big = callsOfUpdate(QStringLiteral("big"));
    const int small = callsOfUpdate(QStringLiteral("small"));
    // Looking costs two calls a file (a stat of each side) and a few per folder.
    EXPECT_GT(big, small);
    EXPECT_LE(double(big - small) / 60, 5.0) << big << " against " << small;
}

} // namespace
