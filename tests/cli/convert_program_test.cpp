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
#include <poll.h>
#include <sys/inotify.h>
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
    // No FLAC stream, though a tag holds the marker: a playlist naming another file, which
    // ffmpeg's probe would read as HLS.
    const QByteArray tag("ID3\x03\x00\x00\x00\x00\x00\x0a"
                         "fLaC\0\0\0\0\0\0",
                         20);
    testenv::writeFile(tree + QStringLiteral("/c/Broken.flac"),
                       tag + "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile://" +
                           QFile::encodeName(tree) + "/A/Album/Song.flac\n#EXT-X-ENDLIST\n");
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
            << result.shown();
        EXPECT_EQ(result.progress(), QStringList({QStringLiteral("[1/3] c/Broken.flac"),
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
    const Outcome update = run({QStringLiteral("-r"), QStringLiteral("-u"), QStringLiteral("-b"),
                                QStringLiteral("192"), QStringLiteral("-o"), one, tree});
    EXPECT_EQ(update.progress(), QStringList{QStringLiteral("[1/1] c/Broken.flac")});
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

// The output folder's manifest keeps the mirror true: -u remakes what changed (source,
// settings) and never trusts a target made from another source, even one whose source
// kept an old date; --delete removes only the unchanged targets of sources gone (and
// the folders that leaves empty); hidden files are no sources; without a manifest -u
// falls back to the date rule.
TEST_F(ConvertProgram, AMirrorStaysTrue) {
    for (const char* folder : {"lib/A", "lib/B", "lib/C"})
        QDir(work).mkpath(QLatin1String(folder));
    for (const char* file : {"lib/A/01.flac", "lib/B/02.flac", "lib/C/03.flac"})
        ASSERT_TRUE(testenv::makeFlac(work + QLatin1Char('/') + QLatin1String(file), 0.5,
                                      QLatin1String(file)));
    testenv::writeFile(work + QStringLiteral("/lib/A/._01.flac"), "resource fork\n");
    const auto summary = [](const Outcome& result) {
        return result.errorLines.value(result.errorLines.size() - 1)
            .section(QStringLiteral(" into"), 0, 0);
    };
    const auto mirror = [&](const QStringList& more) {
        return run(QStringList{QStringLiteral("-r"), QStringLiteral("-j1"), QStringLiteral("-o"),
                               QStringLiteral("out"), QStringLiteral("lib")} +
                   more);
    };

    Outcome result = mirror({});
    EXPECT_EQ(result.exitCode, 0) << result.shown();
    EXPECT_EQ(summary(result), QStringLiteral("3 converted, 0 skipped, 0 failed"));
    EXPECT_EQ(summary(mirror({QStringLiteral("-u")})),
              QStringLiteral("0 converted, 3 skipped, 0 failed"));
    // Other settings: every target is remade.
    EXPECT_EQ(summary(mirror({QStringLiteral("-u"), QStringLiteral("-b"), QStringLiteral("64")})),
              QStringLiteral("3 converted, 0 skipped, 0 failed"));
    // A changed source, whatever its date; a target the user replaced.
    ASSERT_TRUE(
        testenv::makeFlac(work + QStringLiteral("/changed.flac"), 0.7, QStringLiteral("changed")));
    runScript(QStringLiteral("touch -r lib/A/01.flac old && cp changed.flac lib/A/01.flac && "
                             "touch -r old lib/A/01.flac && cp out/B/02.mp3 copy && "
                             "cp copy out/B/02.mp3"));
    result = mirror({QStringLiteral("-u"), QStringLiteral("-b"), QStringLiteral("64")});
    EXPECT_EQ(result.progress(),
              QStringList({QStringLiteral("[1/2] A/01.flac"), QStringLiteral("[2/2] B/02.flac")}));
    EXPECT_EQ(probe(work + QStringLiteral("/out/A/01.mp3"), QStringLiteral("format_tags=title")),
              QStringLiteral("changed"));

    // --delete: B's source is gone and its target unchanged; C's target was changed by
    // the user and a file the user made sits beside the targets: those two stay. The half
    // manifest of a run killed while rewriting it goes.
    runScript(QStringLiteral("rm lib/B/02.flac lib/C/03.flac && echo mine >>out/C/03.mp3 && "
                             "echo mine >out/A/mine.mp3 && "
                             "echo half >out/.ondavell-manifest.new"));
    // A line that names a file outside the output folder, as it is, is refused.
    runScript(QStringLiteral("echo mine >outside.mp3 && m=$(stat -c %.9Y outside.mp3) && "
                             "printf '../outside.mp3\\tx\\t1\\t1\\t%s\\t%s\\tbitrate=64 kbps\\n' "
                             "$(stat -c %s outside.mp3) ${m/./} >>out/.ondavell-manifest"));
    result = mirror({QStringLiteral("-u"), QStringLiteral("--delete"), QStringLiteral("-b"),
                     QStringLiteral("64")});
    EXPECT_EQ(summary(result), QStringLiteral("0 converted, 1 skipped, 0 failed, 1 removed"));
    EXPECT_EQ(testenv::entryNames(work + QStringLiteral("/out")),
              QStringList({QStringLiteral(".ondavell-manifest"), QStringLiteral("A"),
                           QStringLiteral("C")}));
    EXPECT_EQ(testenv::fileNames(work + QStringLiteral("/out/A")),
              QStringList({QStringLiteral("01.mp3"), QStringLiteral("mine.mp3")}));
    EXPECT_EQ(testenv::fileNames(work + QStringLiteral("/out/C")),
              QStringList{QStringLiteral("03.mp3")});
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/outside.mp3")));
    // Forgotten: the changed file is the user's from now on.
    EXPECT_EQ(summary(mirror({QStringLiteral("--delete")})).section(QStringLiteral(", "), 3),
              QStringLiteral("0 removed"));
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/out/C/03.mp3")));

    // With --flat, an album added with old dates takes "01.mp3" and moves the old
    // source to "01 (2).mp3": both are converted, each into its own name.
    runScript(QStringLiteral("mkdir -p flat/Old flat/Aaa && cp -p lib/A/01.flac flat/Old/01.flac"));
    const QStringList flat = {QStringLiteral("-r"),      QStringLiteral("-u"),
                              QStringLiteral("--flat"),  QStringLiteral("-o"),
                              QStringLiteral("flatout"), QStringLiteral("flat")};
    EXPECT_EQ(summary(run(flat)), QStringLiteral("1 converted, 0 skipped, 0 failed"));
    ASSERT_TRUE(
        testenv::makeFlac(work + QStringLiteral("/flat/Aaa/01.flac"), 0.5, QStringLiteral("new")));
    runScript(QStringLiteral("touch -d 2001-01-01 flat/Aaa/01.flac"));
    EXPECT_EQ(summary(run(flat)), QStringLiteral("2 converted, 0 skipped, 0 failed"));
    EXPECT_EQ(probe(work + QStringLiteral("/flatout/01.mp3"), QStringLiteral("format_tags=title")),
              QStringLiteral("new"));
    EXPECT_EQ(
        probe(work + QStringLiteral("/flatout/01 (2).mp3"), QStringLiteral("format_tags=title")),
        QStringLiteral("changed"));

    // No manifest: the date rule, once; the targets it passes are recorded.
    QFile::remove(work + QStringLiteral("/flatout/.ondavell-manifest"));
    EXPECT_EQ(summary(run(flat)), QStringLiteral("0 converted, 2 skipped, 0 failed"));
    EXPECT_EQ(contentOf(work + QStringLiteral("/flatout/.ondavell-manifest")).split('\n').size(),
              2);
}

// Names from another tool: NUL-separated, one holding a line break, relative ones
// keeping their folders.
TEST_F(ConvertProgram, TakesNamesFromOtherTools) {
    makeFlacs({QStringLiteral("lib/A/1.flac"), QStringLiteral("lib/A/new\nline.flac"),
               QStringLiteral("lib/top.flac")},
              0.5);
    const Outcome listed = runScript(QStringLiteral(
        "mkdir listed && cd lib && "
        "find . -name '*.flac' -print0 | \"$CONVERT\" -q --files-from - -0 -o ../listed"));
    EXPECT_EQ(listed.exitCode, 0) << listed.shown();
    EXPECT_EQ(testenv::fileNames(work + QStringLiteral("/listed/A")),
              QStringList({QStringLiteral("1.mp3"), QStringLiteral("new\nline.mp3")}));
    EXPECT_EQ(testenv::fileNames(work + QStringLiteral("/listed")),
              QStringList({QStringLiteral(".ondavell-manifest"), QStringLiteral("top.mp3")}));
}

// A library longer than a batch (a run converts 64 files per job at a time, so that its
// memory does not grow with the library): every file is converted once, into its own
// target, counted over the whole run. The tools are stand-ins: lame writes a prepared
// MP3 file.
TEST_F(ConvertProgram, ALibraryLongerThanABatchIsConvertedOnceEach) {
    const QString mp3 = work + QStringLiteral("/prepared.mp3");
    makeMp3(mp3, 0.3);
    const QString app = standInApp(mp3);
    ASSERT_TRUE(testenv::makeFlac(work + QStringLiteral("/one.flac"), 0.3));
    runScript(QStringLiteral("for i in $(seq 10 79); do mkdir -p lib/$((i / 10)) && "
                             "ln one.flac lib/$((i / 10))/$i.flac; done"));

    const Outcome result =
        runProgram(app + QStringLiteral("/ondavell-convert"),
                   {QStringLiteral("-r"), QStringLiteral("-j1"), QStringLiteral("-o"),
                    QStringLiteral("out"), QStringLiteral("lib")});

    EXPECT_EQ(result.exitCode, 0) << result.shown();
    const QStringList progress = result.progress();
    ASSERT_EQ(progress.size(), 70);
    EXPECT_EQ(progress.value(0), QStringLiteral("[1/70] 1/10.flac"));
    EXPECT_EQ(progress.value(64), QStringLiteral("[65/70] 7/74.flac"));
    EXPECT_EQ(progress.value(69), QStringLiteral("[70/70] 7/79.flac"));
    EXPECT_TRUE(result.errorLines.last().startsWith(QStringLiteral("70 converted, 0 skipped")));
    EXPECT_EQ(testenv::runTool(QStringLiteral("sh"),
                               {QStringLiteral("-c"),
                                QStringLiteral("cd '%1' && find out -name '*.mp3' | wc -l && "
                                               "wc -l <out/.ondavell-manifest")
                                    .arg(work)}),
              "70\n70\n");
}

// One selection everywhere: --list prints what -r would convert and where (hidden and
// '~' files left out, ".FLAC" and "(2)" names in), converting nothing; its records split
// into shards, each run as its own process at the same time, make the very tree one -r
// run makes, and a later -r -u finds it up to date.
TEST_F(ConvertProgram, ListedShardsMakeTheTreeOfOneRun) {
    makeFlacs({QStringLiteral("lib/A/Song.flac"), QStringLiteral("lib/A/Song.FLAC"),
               QStringLiteral("lib/A/new\nline.flac"), QStringLiteral("lib/B/1.flac"),
               QStringLiteral("lib/B/2.flac"), QStringLiteral("lib/top.flac"),
               QStringLiteral("lib/B/.hidden.flac"), QStringLiteral("lib/B/~temp.flac")},
              0.3);
    const Outcome listed =
        runScript(QStringLiteral("cd lib && \"$CONVERT\" -r --list -o ../shards . >../list.txt && "
                                 "\"$CONVERT\" -r --list -0 -o ../shards . >../list0"));
    EXPECT_EQ(listed.exitCode, 0) << listed.shown();
    QStringList records =
        QString::fromUtf8(contentOf(work + QStringLiteral("/list.txt"))).split(QLatin1Char('\n'));
    records.sort();
    EXPECT_EQ(records,
              QStringList({QStringLiteral("A/Song.FLAC\tA/Song.mp3"),
                           QStringLiteral("A/Song.flac\tA/Song (2).mp3"),
                           QStringLiteral("A/new\\nline.flac\tA/new\\nline.mp3"),
                           QStringLiteral("B/1.flac\tB/1.mp3"), QStringLiteral("B/2.flac\tB/2.mp3"),
                           QStringLiteral("top.flac\ttop.mp3")}))
        << records.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/shards")));

    // Three shards of two records at once, then one run over the whole library.
    const Outcome sharded = runScript(QStringLiteral(
        "split -t '\\0' -l 2 list0 shard. && cd lib && "
        "for shard in ../shard.*; do \"$CONVERT\" -q -j1 --files-from $shard -0 --with-targets "
        "-o ../shards & done; wait && \"$CONVERT\" -q -r -o ../single . && "
        "ls ../shard.* | wc -l >&2"));
    EXPECT_EQ(sharded.errorLines, QStringList{QStringLiteral("3")});
    const QByteArray differences = testenv::runTool(
        QStringLiteral("diff"),
        {QStringLiteral("-r"), QStringLiteral("-x"), QStringLiteral(".ondavell-manifest"),
         work + QStringLiteral("/shards"), work + QStringLiteral("/single")});
    EXPECT_TRUE(differences.isEmpty()) << differences.toStdString();
    EXPECT_EQ(testenv::fileNames(work + QStringLiteral("/shards/A")),
              QStringList({QStringLiteral("Song (2).mp3"), QStringLiteral("Song.mp3"),
                           QStringLiteral("new\nline.mp3")}));
    const Outcome again =
        runScript(QStringLiteral("cd lib && exec \"$CONVERT\" -r -u -o ../shards ."));
    EXPECT_TRUE(
        again.errorLines.value(0).startsWith(QStringLiteral("0 converted, 6 skipped, 0 failed")))
        << again.shown();
}

// A missing output folder is made, with the folders above it, and said once; progress
// lines tell the time gone and, once a file has finished, the time left; on a terminal
// they are one bar redrawn in place.
TEST_F(ConvertProgram, MakesItsOutputFolderAndTellsTimeLeftOrDrawsABarOnATerminal) {
    makeFlacs({QStringLiteral("one.flac"), QStringLiteral("two.flac")}, 0.3);
    const Outcome plain =
        run({QStringLiteral("-j1"), QStringLiteral("-o"), QStringLiteral("new/deeper"),
             QStringLiteral("one.flac"), QStringLiteral("two.flac")});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.errorLines.filter(QStringLiteral("output folder")),
              QStringList{QStringLiteral("ondavell-convert: made the output folder 'new/deeper'")});
    EXPECT_EQ(plain.progress(),
              QStringList({QStringLiteral("[1/2] one.flac"), QStringLiteral("[2/2] two.flac")}));
    EXPECT_TRUE(plain.errorLines.value(1).endsWith(QStringLiteral(" elapsed)")));
    EXPECT_TRUE(plain.errorLines.value(2).endsWith(QStringLiteral(" left)")));
    EXPECT_EQ(testenv::fileNames(work + QStringLiteral("/new/deeper")),
              QStringList({QStringLiteral(".ondavell-manifest"), QStringLiteral("one.mp3"),
                           QStringLiteral("two.mp3")}));

    // script(1) gives the program a terminal and keeps what it drew.
    runScript(QStringLiteral("script -qec '\"$CONVERT\" -j1 -o tty one.flac two.flac' /dev/null "
                             ">screen 2>&1"));
    const QByteArray screen = contentOf(work + QStringLiteral("/screen"));
    EXPECT_TRUE(screen.contains("\r\033[K[--------------------] 1/2 0:00  one.flac"))
        << screen.toStdString();
    EXPECT_TRUE(screen.contains("\r\033[K[##########----------] 2/2 "));
    EXPECT_TRUE(screen.contains(" left  two.flac"));
    EXPECT_FALSE(screen.contains("elapsed"));
}

TEST_F(ConvertProgram, UsageErrorsGiveStatusTwoAndWriteNothing) {
    const QString source = work + QStringLiteral("/song.flac");
    ASSERT_TRUE(testenv::makeFlac(source, 1.0));
    const QList<QStringList> misuses = {
        {QStringLiteral("--frobnicate"), source},
        {QStringLiteral("-b"), QStringLiteral("100"), source},
        {QStringLiteral("-b"), QStringLiteral("fast"), source},
        {QStringLiteral("-q")},
        {QStringLiteral("-o"), source, source},
        {QStringLiteral("--delete"), source},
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
    // A short usage that leads to the manual.
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    EXPECT_LE(text.count(QLatin1Char('\n')), 30);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Usage: ondavell-convert ")));
    EXPECT_TRUE(text.contains(QStringLiteral("man ondavell-convert")));
    EXPECT_EQ(run({QStringLiteral("--version")}).exitCode, 0);

    const QByteArray libraries = testenv::runTool(QStringLiteral("ldd"), {convertProgram()});
    EXPECT_TRUE(libraries.contains("libQt6Core"));
    EXPECT_FALSE(libraries.contains("libQt6Widgets"));
}

TEST_F(ConvertProgram, ASourceIsNeverReplacedByItsOwnResult) {
    // A FLAC file by its content converts whatever its name, ".mp3" too.
    const QString source = work + QStringLiteral("/song.mp3");
    ASSERT_TRUE(testenv::makeFlac(source, 2.0));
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
        << result.shown();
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
        << result.shown();
    // The second name reaches the terminal as one line with its escapes visible.
    const QStringList evil = result.errorLines.filter(QStringLiteral("evil"));
    ASSERT_FALSE(evil.isEmpty());
    for (const QString& line : evil) {
        EXPECT_TRUE(line.contains(QStringLiteral("evil\\e]0;owned\\x07\\nFAKE.flac")))
            << line.toStdString();
        EXPECT_FALSE(line.contains(QChar(0x1B)));
    }
    EXPECT_TRUE(result.errorLines.filter(QStringLiteral("FAKE")).size() == evil.size());

    // --list on a terminal shows such a name as the lines do; into a pipe it is a record
    // that reads back.
    const Outcome listed = runScript(QStringLiteral(
        "cp $'bad\\xef\\xbf\\xbd.flac' $'evil\\e]0;owned\\a\\tx.flac' && "
        "SHELL=/bin/bash script -qec \"\\\"$CONVERT\\\" --list -o out "
        "$'evil\\e]0;owned\\a\\tx.flac'\" /dev/null "
        "| tr -d '\\r' >&2 && \"$CONVERT\" --list -o out $'evil\\e]0;owned\\a\\tx.flac' | cat -v "
        ">&2"));
    EXPECT_TRUE(listed.errorLines.contains(
        QStringLiteral("evil\\e]0;owned\\x07\\tx.flac\tevil\\e]0;owned\\x07\\tx.mp3")))
        << listed.shown();
    EXPECT_TRUE(listed.errorLines.filter(QChar(0x1B)).isEmpty()) << listed.shown();
    EXPECT_TRUE(listed.errorLines.contains(
        QStringLiteral("evil^[]0;owned^G\\tx.flac\tevil^[]0;owned^G\\tx.mp3")))
        << listed.shown();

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
        << result.shown();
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
    ASSERT_EQ(said.size(), 1) << result.shown();
    EXPECT_TRUE(
        said[0].startsWith(QStringLiteral("ondavell-convert: %1: kept, but it plays ").arg(cut)))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral(" s of the 5.00 s its source declares")));
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/cut.mp3")));
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/whole.mp3")));
}

TEST_F(ConvertProgram, AReaderThatGoesAwayStopsOnlyTheLines) {
    makeFlacs({QStringLiteral("one.flac"), QStringLiteral("two.flac")}, 1.0);
    // Its error output into a pipe whose reader takes one line and leaves.
    const Outcome result = runScript(QStringLiteral(
        "set -o pipefail; \"$CONVERT\" one.flac two.flac 2>&1 >/dev/null | head -c 1 >/dev/null; "
        "echo \"status ${PIPESTATUS[0]}\" >&2"));
    EXPECT_EQ(result.errorLines.value(0), QStringLiteral("status 0"));
    EXPECT_EQ(testenv::fileNames(work),
              QStringList({QStringLiteral(".ondavell-manifest"), QStringLiteral("one.flac"),
                           QStringLiteral("one.mp3"), QStringLiteral("two.flac"),
                           QStringLiteral("two.mp3")}));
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

// A signal that comes while a result is being copied into the output (on the saving
// thread, the program held still right as the copy's part file appears): the copy under
// way ends whole, the files waiting for their save are dropped, and neither the output
// nor the temporary folder keeps a part file or a run folder.
TEST_F(ConvertProgram, InterruptDuringASaveLeavesNoPartFile) {
    // A 20 MB result, so that the copy takes a while.
    const QString frames = work + QStringLiteral("/frames.mp3");
    makeMp3(frames, 0.3,
            {QStringLiteral("-id3v2_version"), QStringLiteral("0"), QStringLiteral("-write_xing"),
             QStringLiteral("0")});
    runScript(QStringLiteral("for i in $(seq 12); do cat frames.mp3 frames.mp3 >twice && "
                             "mv twice frames.mp3; done"));
    const qint64 resultSize = QFileInfo(frames).size();
    const QString app = standInApp(frames);
    ASSERT_TRUE(testenv::makeFlac(work + QStringLiteral("/one.flac"), 0.3));
    runScript(QStringLiteral("mkdir -p lib/A out/A && for i in 1 2 3 4; do ln one.flac "
                             "lib/A/$i.flac; done"));
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(
        ::inotify_add_watch(watch, QFile::encodeName(work + QStringLiteral("/out/A")), IN_CREATE),
        0);

    QProcess process;
    prepare(process, app + QStringLiteral("/ondavell-convert"),
            {QStringLiteral("-r"), QStringLiteral("-j2"), QStringLiteral("-o"),
             QStringLiteral("out"), QStringLiteral("lib")});
    // The first part file made in the album's folder.
    bool partMade = false;
    alignas(inotify_event) char events[4096];
    pollfd ready{watch, POLLIN, 0};
    while (!partMade && ::poll(&ready, 1, 60000) == 1) {
        const ssize_t got = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            partMade = partMade || (event->len > 0 && QByteArray(event->name).endsWith(".part"));
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    const pid_t program = pid_t(process.processId());
    ::kill(program, SIGSTOP);
    ::close(watch);
    ASSERT_TRUE(partMade);
    ::kill(program, SIGINT);
    ::kill(program, SIGCONT);
    ASSERT_TRUE(process.waitForFinished(60000));

    EXPECT_EQ(process.exitCode(), 130) << process.readAllStandardError().toStdString();
    const QStringList left = testenv::entryNames(work + QStringLiteral("/out/A"));
    EXPECT_TRUE(left.filter(QStringLiteral(".part")).isEmpty()) << left.join(' ').toStdString();
    // What was saved is whole: the result with its tags.
    for (const QString& name : left)
        EXPECT_GT(QFileInfo(work + QStringLiteral("/out/A/") + name).size(), resultSize)
            << name.toStdString();
    EXPECT_LT(left.size(), 4);
    EXPECT_TRUE(testenv::entryNames(temp).isEmpty());
}

} // namespace

TEST_F(ConvertProgram, AFailureIsOneLineNamingTheFileAndNoTemporaryFolderFailsEveryFile) {
    // A copy of the program beside a lame that fails after it has encoded.
    const QString app = testenv::freshFolder(QStringLiteral("app"));
    ASSERT_TRUE(QFile::copy(convertProgram(), app + QStringLiteral("/convert")));
    QFile::setPermissions(app + QStringLiteral("/convert"), QFile::ExeOwner | QFile::ReadOwner);
    QFile::link(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                app + QStringLiteral("/ffmpeg"));
    testenv::writeFile(app + QStringLiteral("/lame"),
                       "#!/bin/sh\nlame \"$@\" && echo 'disk full' >&2 && exit 2\n");
    QFile::setPermissions(app + QStringLiteral("/lame"), QFile::ExeOwner | QFile::ReadOwner);
    makeFlacs({QStringLiteral("song.flac"), QStringLiteral("other.flac")}, 1.0);

    Outcome result = runProgram(app + QStringLiteral("/convert"), {QStringLiteral("song.flac")});
    EXPECT_EQ(result.exitCode, 1);
    const QString said = result.errorLines.join(QLatin1Char('\n'));
    EXPECT_EQ(result.errorLines.filter(QStringLiteral("song.flac: ")).size(), 1)
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("song.flac: lame exited with code 2: disk full")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("no MP3 audio")));

    result =
        runScript(QStringLiteral("TEMP=\"$PWD/missing\" exec \"$CONVERT\" song.flac other.flac"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errorLines.filter(QStringLiteral("no usable temporary folder")).size(), 3)
        << result.shown();
    EXPECT_TRUE(
        result.errorLines.last().startsWith(QStringLiteral("0 converted, 0 skipped, 2 failed")));
}
