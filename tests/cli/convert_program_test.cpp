// ondavell-convert as a real process with the real ffmpeg and lame: a folder tree with
// a broken file and duplicate names, usage errors, no display at all, and an interrupt.

#include "cli/convert_program.h"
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

using namespace std::chrono_literals;

using clitest::contentOf;
using clitest::ConvertProgram;
using clitest::convertProgram;
using clitest::Outcome;

// A library of two albums that both hold "Song.flac": the tree is kept, two files at
// once give the same bytes as one at a time, a second run with -u converts nothing,
// and an interrupted third run keeps what it saved and leaves nothing in flight.
TEST_F(ConvertProgram, ConvertsALibraryKeepingItsTreeUpdatingAndInterrupted) {
    const QString tree = testenv::freshFolder(QStringLiteral("tree"));
    for (const char* folder : {"A/Album", "B/Album", "c", ".hidden"})
        QDir(tree).mkpath(QLatin1String(folder));
    ASSERT_TRUE(testenv::makeFlac(tree + QStringLiteral("/A/Album/Song.flac"), 1.0, "First"));
    ASSERT_TRUE(testenv::makeFlac(tree + QStringLiteral("/B/Album/Song.flac"), 1.0, "Second"));
    ASSERT_TRUE(testenv::makeFlac(tree + QStringLiteral("/.hidden/Hidden.flac"), 1.0));
    ASSERT_TRUE(testenv::makeFlac(tree + QStringLiteral("/~Skipped.flac"), 1.0));
    testenv::writeFile(tree + QStringLiteral("/c/Broken.flac"), "not audio at all\n");
    const QString one = testenv::freshFolder(QStringLiteral("one"));
    const QString two = testenv::freshFolder(QStringLiteral("two"));

    const Outcome serial = run({QStringLiteral("-r"), QStringLiteral("-b"), QStringLiteral("192"),
                                QStringLiteral("-j1"), QStringLiteral("-o"), one, tree});
    const Outcome parallel =
        run({QStringLiteral("-r"), QStringLiteral("-b"), QStringLiteral("192"),
             QStringLiteral("--jobs"), QStringLiteral("2"), QStringLiteral("-o"), two, tree});

    for (const Outcome& result : {serial, parallel}) {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errorLines.filter(QStringLiteral("Broken.flac: not a FLAC file")).size(),
                  1)
            << result.errorLines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(result.errorLines.filter(QStringLiteral("] ")),
                  QStringList({QStringLiteral("[1/3] c/Broken.flac"),
                               QStringLiteral("[2/3] A/Album/Song.flac"),
                               QStringLiteral("[3/3] B/Album/Song.flac")}));
        EXPECT_TRUE(result.errorLines.last().startsWith(
            QStringLiteral("2 converted, 0 skipped, 1 failed into ")))
            << result.errorLines.last().toStdString();
    }
    for (const char* file : {"/A/Album/Song.mp3", "/B/Album/Song.mp3"}) {
        EXPECT_EQ(testenv::fileNames(QFileInfo(one + QLatin1String(file)).path()),
                  QStringList{QStringLiteral("Song.mp3")});
        EXPECT_EQ(contentOf(one + QLatin1String(file)), contentOf(two + QLatin1String(file)))
            << file;
        EXPECT_EQ(probe(one + QLatin1String(file), QStringLiteral("stream=bit_rate")),
                  QStringLiteral("192000"));
    }
    EXPECT_EQ(probe(one + QStringLiteral("/B/Album/Song.mp3"), QStringLiteral("format_tags=title")),
              QStringLiteral("Second"));
    EXPECT_FALSE(QFileInfo::exists(one + QStringLiteral("/c")));

    // Only what is new: nothing, and the broken file again.
    const Outcome update =
        run({QStringLiteral("-r"), QStringLiteral("-u"), QStringLiteral("-o"), one, tree});
    EXPECT_EQ(update.errorLines.filter(QStringLiteral("] ")),
              QStringList{QStringLiteral("[1/1] c/Broken.flac")});
    EXPECT_TRUE(update.errorLines.last().startsWith(
        QStringLiteral("0 converted, 2 skipped, 1 failed into ")));

    // Interrupted once the first file is saved: it stays, nothing in flight is left.
    const QString three = testenv::freshFolder(QStringLiteral("three"));
    for (int album = 0; album < 3; ++album)
        ASSERT_TRUE(
            testenv::makeFlac(tree + QStringLiteral("/A/Album/Long %1.flac").arg(album), 20.0));
    QProcess process;
    prepare(process, convertProgram(),
            {QStringLiteral("-r"), QStringLiteral("-j1"), QStringLiteral("-o"), three, tree});
    ASSERT_TRUE(testenv::waitUntil(
        [&] { return QFileInfo::exists(three + QStringLiteral("/A/Album/Long 0.mp3")); }, 120s));
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_TRUE(testenv::fileNames(three + QStringLiteral("/A/Album"))
                    .contains(QStringLiteral("Long 0.mp3")));
    EXPECT_FALSE(
        probe(three + QStringLiteral("/A/Album/Long 0.mp3"), QStringLiteral("stream=bit_rate"))
            .isEmpty());
    EXPECT_TRUE(testenv::entryNames(temp).isEmpty());
}

// Names from another tool: NUL-separated, one holding a line break, relative ones
// keeping their folders; and the same list spread over two shards by GNU parallel gives
// the tree one run over the whole library gives.
TEST_F(ConvertProgram, TakesNamesFromOtherToolsAndShardsLikeOneRun) {
    for (const char* file :
         {"lib/A/1.flac", "lib/A/new\nline.flac", "lib/B/1.flac", "lib/B/2.flac", "lib/top.flac"}) {
        QDir(work).mkpath(QFileInfo(work + QLatin1Char('/') + QLatin1String(file)).path());
        ASSERT_TRUE(testenv::makeFlac(work + QLatin1Char('/') + QLatin1String(file), 0.5));
    }
    const Outcome listed = runScript(QStringLiteral(
        "mkdir listed shards single && cd lib && "
        "find . -name '*.flac' -print0 | \"$CONVERT\" -q --files-from - -0 -o ../listed"));
    EXPECT_EQ(listed.exitCode, 0) << listed.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(testenv::fileNames(work + QStringLiteral("/listed/A")),
              QStringList({QStringLiteral("1.mp3"), QStringLiteral("new\nline.mp3")}));

    const Outcome sharded =
        runScript(QStringLiteral("cd lib && find . -name '*.flac' -print0 | "
                                 "parallel --will-cite -0 --pipe --recend '\\0' -N 2 -j 2 "
                                 "\"$CONVERT\" -q -j1 -u --files-from - -0 -o ../shards && "
                                 "\"$CONVERT\" -q -r -o ../single ."));
    EXPECT_EQ(sharded.exitCode, 0) << sharded.errorLines.join(QLatin1Char('\n')).toStdString();
    const QByteArray differences = testenv::runTool(
        QStringLiteral("diff"),
        {QStringLiteral("-r"), work + QStringLiteral("/shards"), work + QStringLiteral("/single")});
    EXPECT_TRUE(differences.isEmpty()) << differences.toStdString();
    EXPECT_EQ(testenv::fileNames(work + QStringLiteral("/shards/B")),
              QStringList({QStringLiteral("1.mp3"), QStringLiteral("2.mp3")}));
    EXPECT_EQ(testenv::fileNames(work + QStringLiteral("/shards")),
              QStringList{QStringLiteral("top.mp3")});
}

TEST_F(ConvertProgram, UsageErrorsGiveStatusTwoAndWriteNothing) {
    const QString source = work + QStringLiteral("/song.flac");
    ASSERT_TRUE(testenv::makeFlac(source, 1.0));
    const QList<QStringList> misuses = {
        {QStringLiteral("--frobnicate"), source},
        {QStringLiteral("-b"), QStringLiteral("100"), source},
        {QStringLiteral("-b"), QStringLiteral("fast"), source},
        {QStringLiteral("-q")},
        {QStringLiteral("-o"), work + QStringLiteral("/missing"), source},
    };
    for (const QStringList& arguments : misuses) {
        const Outcome result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(result.errorLines.size(), 2);
        EXPECT_EQ(result.errorLines.value(1),
                  QStringLiteral("Try 'ondavell-convert --help' for more information."));
    }
    // A folder without -r is passed over with a word.
    const Outcome folder = run({work});
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_EQ(testenv::fileNames(work), QStringList{QStringLiteral("song.flac")});
    EXPECT_TRUE(testenv::entryNames(temp).isEmpty());
}

TEST_F(ConvertProgram, HelpAndVersionNeedNoDisplayAndNoWidgets) {
    QProcess help;
    prepare(help, convertProgram(), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(30000));
    EXPECT_EQ(help.exitCode(), 0);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    for (const char* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES"})
        EXPECT_TRUE(text.contains(QLatin1String("\n") + QLatin1String(section) + '\n') ||
                    text.startsWith(QLatin1String(section)))
            << section;
    EXPECT_EQ(run({QStringLiteral("--version")}).exitCode, 0);

    const QByteArray libraries = testenv::runTool(QStringLiteral("ldd"), {convertProgram()});
    EXPECT_TRUE(libraries.contains("libQt6Core"));
    EXPECT_FALSE(libraries.contains("libQt6Widgets"));
}

TEST_F(ConvertProgram, ASourceIsNeverReplacedByItsOwnResult) {
    // An MP3 is a source ffmpeg reads as well as a FLAC file.
    const QString source = work + QStringLiteral("/song.mp3");
    testenv::runTool(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=duration=2"), QStringLiteral("-b:a"),
                      QStringLiteral("160k"), source});
    const QByteArray before = contentOf(source);
    ASSERT_FALSE(before.isEmpty());
    // The same file under another name counts as the source too.
    ASSERT_EQ(::link(QFile::encodeName(source).constData(),
                     QFile::encodeName(work + QStringLiteral("/other.mp3")).constData()),
              0);

    const Outcome result =
        run({QStringLiteral("-b"), QStringLiteral("64"), QStringLiteral("-o"), QStringLiteral("."),
             QStringLiteral("song.mp3"), QStringLiteral("other.mp3")});

    EXPECT_EQ(result.exitCode, 1);
    // Each is told as it ends, in whichever order the files end.
    QStringList notSaved =
        result.errorLines.filter(QStringLiteral(": Is the source file; not saved"));
    notSaved.sort();
    EXPECT_EQ(notSaved,
              QStringList({QStringLiteral("ondavell-convert: ./other.mp3: Is the source file; "
                                          "not saved"),
                           QStringLiteral("ondavell-convert: ./song.mp3: Is the source file; "
                                          "not saved")}))
        << result.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(contentOf(source), before);
    EXPECT_EQ(testenv::fileNames(work),
              QStringList({QStringLiteral("other.mp3"), QStringLiteral("song.mp3")}));
}

TEST_F(ConvertProgram, NamesThatAreNotUtf8AreSkippedAndControlCharactersShownNotObeyed) {
    ASSERT_TRUE(testenv::makeFlac(work + QStringLiteral("/good.flac"), 1.0));
    // With the name a decoder would make of the first one present, it must not stand in.
    const Outcome result = runScript(QStringLiteral(
        "cp good.flac $'bad\\xff.flac' && mv good.flac $'bad\\xef\\xbf\\xbd.flac' && "
        "mkdir out && \"$CONVERT\" -o out $'bad\\xff.flac' "
        "$'/nowhere/evil\\e]0;owned\\a\\nFAKE.flac'"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(testenv::fileNames(work + QStringLiteral("/out")).isEmpty());
    EXPECT_TRUE(result.errorLines.contains(
        QStringLiteral("ondavell-convert: bad\\xff.flac: not a valid UTF-8 name; skipped")))
        << result.errorLines.join(QLatin1Char('\n')).toStdString();
    // The second name reaches the terminal as one line with its escapes visible.
    const QStringList evil = result.errorLines.filter(QStringLiteral("evil"));
    ASSERT_FALSE(evil.isEmpty());
    for (const QString& line : evil) {
        EXPECT_TRUE(line.contains(QStringLiteral("evil\\e]0;owned\\x07\\nFAKE.flac")))
            << line.toStdString();
        EXPECT_FALSE(line.contains(QChar(0x1B)));
    }
    EXPECT_TRUE(result.errorLines.filter(QStringLiteral("FAKE")).size() == evil.size());

    const Outcome badFolder = runScript(QStringLiteral("\"$CONVERT\" -o $'out\\xff' x.flac"));
    EXPECT_EQ(badFolder.exitCode, 2);
    EXPECT_EQ(
        badFolder.errorLines.value(0),
        QStringLiteral("ondavell-convert: output folder 'out\\xff' is not a valid UTF-8 name"));
}

TEST_F(ConvertProgram, AFullDiskIsReportedWithTheSystemsReason) {
    // A small file system of its own, mounted in a mount namespace of the program's.
    if (testenv::runTool(QStringLiteral("unshare"),
                         {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                          QStringLiteral("mount -t tmpfs -o size=64k tmpfs /mnt && echo yes")})
            .trimmed() != "yes")
        GTEST_SKIP() << "no mount namespace with tmpfs here";
    ASSERT_TRUE(testenv::makeFlac(work + QStringLiteral("/song.flac"), 8.0));
    QDir(work).mkdir(QStringLiteral("small"));
    const Outcome result =
        runScript(QStringLiteral("exec unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs small && "
                                 "exec \"$CONVERT\" -b 320 -o small song.flac'"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errorLines.filter(QStringLiteral("No space left on device")).size(), 1)
        << result.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(result.errorLines.filter(QStringLiteral("Unknown error")).isEmpty());
}

TEST_F(ConvertProgram, ACutOffSourceIsKeptWithAWordAboutItsLength) {
    const QString cut = work + QStringLiteral("/cut.flac");
    ASSERT_TRUE(testenv::makeFlac(cut, 5.0));
    QFile file(cut);
    ASSERT_TRUE(file.resize(file.size() * 2 / 5)); // the stream information still says 5 s
    ASSERT_TRUE(testenv::makeFlac(work + QStringLiteral("/whole.flac"), 5.0));

    const Outcome result = run({QStringLiteral("cut.flac"), QStringLiteral("whole.flac")});

    EXPECT_EQ(result.exitCode, 0);
    const QStringList said = result.errorLines.filter(QStringLiteral("kept, but"));
    ASSERT_EQ(said.size(), 1) << result.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        said[0].startsWith(QStringLiteral("ondavell-convert: %1: kept, but it plays ").arg(cut)))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral(" s of the 5.00 s its source declares")));
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/cut.mp3")));
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/whole.mp3")));
}

TEST_F(ConvertProgram, AReaderThatGoesAwayStopsOnlyTheLines) {
    ASSERT_TRUE(testenv::makeFlac(work + QStringLiteral("/one.flac"), 1.0));
    ASSERT_TRUE(testenv::makeFlac(work + QStringLiteral("/two.flac"), 1.0));
    // Its error output into a pipe whose reader takes one line and leaves.
    const Outcome result = runScript(QStringLiteral(
        "set -o pipefail; \"$CONVERT\" one.flac two.flac 2>&1 >/dev/null | head -c 1 >/dev/null; "
        "echo \"status ${PIPESTATUS[0]}\" >&2"));
    EXPECT_EQ(result.errorLines.value(0), QStringLiteral("status 0"));
    EXPECT_EQ(testenv::fileNames(work),
              QStringList({QStringLiteral("one.flac"), QStringLiteral("one.mp3"),
                           QStringLiteral("two.flac"), QStringLiteral("two.mp3")}));
}

// Gone, or ended and only waiting to be reaped by whoever inherited it.
bool processGone(pid_t pid) {
    if (::kill(pid, 0) != 0)
        return true;
    const QByteArray stat = contentOf(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) == "Z";
}

TEST_F(ConvertProgram, InterruptEndsTheToolAndLeavesNothingBehind) {
    // The program beside an ffmpeg that says who it is and then stalls.
    const QString app = testenv::makeAppFolder();
    const QString program = app + QStringLiteral("/ondavell-convert");
    ASSERT_TRUE(QFile::copy(convertProgram(), program));
    const QString pidFile = work + QStringLiteral("/tool.pid");
    QFile::remove(app + QStringLiteral("/ffmpeg"));
    testenv::writeFile(app + QStringLiteral("/ffmpeg"),
                       QStringLiteral("#!/bin/sh\necho $$ > '%1.new'\nmv '%1.new' '%1'\n"
                                      "exec sleep infinity\n")
                           .arg(pidFile)
                           .toUtf8());
    QFile::setPermissions(app + QStringLiteral("/ffmpeg"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString source = work + QStringLiteral("/song.flac");
    ASSERT_TRUE(testenv::makeFlac(source, 1.0));

    QProcess process;
    prepare(process, program, {QStringLiteral("-j1"), source, source});
    ASSERT_TRUE(testenv::waitUntil([&] { return !contentOf(pidFile).isEmpty(); }, 30s));
    const pid_t tool = contentOf(pidFile).toInt();
    ASSERT_GT(tool, 0);
    ::kill(pid_t(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(30000));

    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_TRUE(processGone(tool));
    EXPECT_TRUE(testenv::entryNames(temp).isEmpty());
    EXPECT_EQ(testenv::fileNames(work),
              QStringList({QStringLiteral("song.flac"), QStringLiteral("tool.pid")}));
}

} // namespace

TEST_F(ConvertProgram, AFailedStepIsOneLineNamingTheFileAndNoTemporaryFolderFailsEveryFile) {
    // A copy of the program beside a lame that leaves a folder where its result would go.
    const QString app = testenv::freshFolder(QStringLiteral("app"));
    ASSERT_TRUE(QFile::copy(convertProgram(), app + QStringLiteral("/convert")));
    QFile::setPermissions(app + QStringLiteral("/convert"), QFile::ExeOwner | QFile::ReadOwner);
    QFile::link(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                app + QStringLiteral("/ffmpeg"));
    testenv::writeFile(app + QStringLiteral("/lame"),
                       "#!/bin/sh\nlame \"$@\" && rm -f \"$6\" && mkdir \"$6\"\n");
    QFile::setPermissions(app + QStringLiteral("/lame"), QFile::ExeOwner | QFile::ReadOwner);
    ASSERT_TRUE(testenv::makeFlac(work + QStringLiteral("/song.flac"), 1.0));
    ASSERT_TRUE(testenv::makeFlac(work + QStringLiteral("/other.flac"), 1.0));

    Outcome result = runProgram(app + QStringLiteral("/convert"), {QStringLiteral("song.flac")});
    EXPECT_EQ(result.exitCode, 1);
    const QString said = result.errorLines.join(QLatin1Char('\n'));
    EXPECT_EQ(result.errorLines.filter(QStringLiteral("song.flac: ")).size(), 1)
        << said.toStdString();
    EXPECT_TRUE(
        said.contains(QStringLiteral("song.flac: replacing the converted file: Permission denied")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("no MP3 audio")));

    result =
        runScript(QStringLiteral("TEMP=\"$PWD/missing\" exec \"$CONVERT\" song.flac other.flac"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errorLines.filter(QStringLiteral("no usable temporary folder")).size(), 3)
        << result.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        result.errorLines.last().startsWith(QStringLiteral("0 converted, 0 skipped, 2 failed")));
}
