/*
 * Exercises the conversion step helpers and a ConversionRun that turns a list of FLAC sources into
 * MP3 files through ffmpeg and then lame. The Converting fixture builds the run over the fake
 * platform, with recording progress and pointer fakes and a QStandardItemModel list, and start()
 * drives it through convertToEnd, which fills the optional batch and the RunReport. Many tests
 * swap ffmpeg or lame in the tools folder for shell scripts that fail, stall, swap files or log
 * what they were given. The tests then check what the run hands over, what it tells observers and
 * what it leaves in the temporary folder.
 */
#include "convert/conversion_run.h"
#include "convert/mp3_result.h"
#include "convert/run_folder.h"
#include "convert/run_log.h"
#include "convert_fixtures.h"
#include "shell/failure.h"
#include "support/fake_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/stat.h>

using namespace convertfixtures;

// Only the text after the final dot is replaced with mp3, so dots in the base name and in folder
// names stay untouched, and a path without any extension simply gains .mp3.
TEST(ConversionSteps, DisplayNamesDropOnlyTheLastExtension) {
    EXPECT_EQ(convert::displayName(QStringLiteral("/m/Live.Set.01.flac")),
              QStringLiteral("Live.Set.01.mp3"));
    EXPECT_EQ(convert::displayName(QStringLiteral("/m.d/a.b.flac")), QStringLiteral("a.b.mp3"));
    EXPECT_EQ(convert::displayName(QStringLiteral("/m.d/noextension")),
              QStringLiteral("noextension.mp3"));
    // A name that is only an extension gives a visible name, not the hidden ".mp3".
    EXPECT_EQ(convert::displayName(QStringLiteral("/m/.flac")), QStringLiteral("flac.mp3"));
    // Stripping the extension from "..flac" would leave only a dot, so the extension itself
    // becomes the name, whereas ".hidden.flac" still has a real base and keeps its leading dot.
    EXPECT_EQ(convert::displayName(QStringLiteral("/m/..flac")), QStringLiteral("flac.mp3"));
    EXPECT_EQ(convert::displayName(QStringLiteral("/m/.hidden.flac")),
              QStringLiteral(".hidden.mp3"));
}

TEST(ConversionSteps, DrawnNamesAreNeverOnesThatExist) {
    fakes::Random random;
    fakes::Clock clock;
    const QString temp = testenv::freshFolder();
    // The first two names drawn are taken: one by a file, one by a dangling link.
    testenv::writeFile(temp + QStringLiteral("/vantro11111111.mp3"), "taken");
    // A symlink whose target is missing still occupies its name, so the check for a free name must
    // look at the link itself, not at the file it points to.
    QFile::link(temp + QStringLiteral("/nowhere"), temp + QStringLiteral("/vantro55555555.mp3"));
    // Each digit is 1 + int(9 × draw): eight draws of 0.0 give vantro11111111, of 0.5 give
    // vantro55555555 and of 0.999999 give vantro99999999, so the third name is the first free one.
    // That makes three names of eight digits, hence 24 reseeds and 24 draws.
    for (double draw : {0.0, 0.5, 0.999999})
        for (int i = 0; i < 8; ++i)
            random.draws.push_back(draw);
    EXPECT_EQ(convert::drawConvertedFilePath(random, clock, temp),
              temp + QStringLiteral("/vantro99999999.mp3"));
    EXPECT_EQ(random.reseeds, 24); // before every digit
    EXPECT_EQ(random.drawsTaken, 24);
    // A generator stuck on a taken name gives up instead of hanging.
    EXPECT_THROW(convert::drawConvertedFilePath(random, clock, temp), shell::Failure);

    platform::StdRandomSource real;
    const QRegularExpression pattern(QStringLiteral("/vantro[1-9]{8}\\.mp3$"));
    // With a real random source only the shape can be checked: eight digits from 1 to 9, never 0,
    // after the vantro prefix at the end of the path.
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(pattern.match(convert::drawConvertedFilePath(real, clock, temp)).hasMatch());
}

namespace {

// A run over a list of its own.
struct Converting : ConversionCase {
    RecordingProgress progress;
    RecordingPointer pointer;
    QStandardItemModel list;
    // The run is given the tools folder, so each test can delete or replace ffmpeg and lame there,
    // and the progress and pointer fakes record every value for later checks.
    convert::ConversionRun conversion{app.context.platform, app.lifetime, tools, progress, pointer};
    QString bitrate = QStringLiteral("96 kbps");
    std::optional<shell::ConvertedBatch> batch;
    convert::RunReport report;

    void SetUp() override {
        ConversionCase::SetUp();
        // A fixed seed makes every drawn file name reproducible, which the link-planting test
        // relies on when it predicts names from the first sixteen draws.
        std::mt19937 engine(12345);
        for (int i = 0; i < 4000; ++i)
            app.random.draws.push_back(std::uniform_real_distribution<double>(0, 1)(engine));
    }

    // The model takes ownership of the item. Each row's text is a source path, so a row may name
    // something that is no FLAC file or does not exist.
    void addRow(const QString& path) { list.appendRow(new QStandardItem(path)); }
    QString addFlac(const QString& name, double seconds = 1.0) {
        const QString path = sources + QLatin1Char('/') + name;
        // The title tag is set to the base name, so first.flac gets the title first, which later
        // checks read back from the MP3.
        EXPECT_TRUE(testenv::makeFlac(path, seconds, QFileInfo(name).completeBaseName()));
        addRow(path);
        return path;
    }
    void start() {
        // The batch stays empty when the list is empty or the program ends mid-run, as the tests
        // below show, while the report is filled through the pointer for tests that inspect
        // failures.
        batch = convertToEnd(
            conversion, list, [this] { return bitrate; }, &report);
    }
    // names() and results() keep the batch's order, so they pair up index by index. Both assume a
    // batch was handed over.
    QStringList names() const {
        QStringList names;
        for (const shell::ConvertedFile& file : batch.value().files)
            names << file.displayName;
        return names;
    }
    QStringList results() const {
        QStringList paths;
        for (const shell::ConvertedFile& file : batch.value().files)
            paths << file.path;
        return paths;
    }
};

} // namespace

TEST_F(Converting, AnEmptyListStartsNoRunAndTouchesNothing) {
    start();
    // An empty list gives no batch at all, unlike the missing-ffmpeg case below, which hands over
    // an empty one.
    EXPECT_FALSE(batch);
    EXPECT_FALSE(conversion.running());
    EXPECT_TRUE(pointer.changes.isEmpty());
    EXPECT_TRUE(progress.values.isEmpty());
    EXPECT_TRUE(leftIn(temp).isEmpty());
}

TEST_F(Converting, FilesThatConvertAreHandedOverInSourceOrder) {
    addFlac(QStringLiteral("first.flac"));
    // A .flac name with text content sits between two real sources, to show that it is dropped
    // without a message and without disturbing the order.
    const QString notAudio = sources + QStringLiteral("/second.flac");
    testenv::writeFile(notAudio, "this is not audio\n");
    addRow(notAudio);
    addFlac(QStringLiteral("third.flac"));

    start();

    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.texts().join(u'|').toStdString();
    ASSERT_TRUE(batch);
    EXPECT_EQ(names(), QStringList({QStringLiteral("first.mp3"), QStringLiteral("third.mp3")}));
    // The files live in the run's own private folder inside the temporary folder.
    const QStringList runFolders = runFoldersIn(temp);
    ASSERT_EQ(runFolders.size(), 1);
    EXPECT_EQ(batch->runFolder, runFolders[0]);
    EXPECT_EQ(leftIn(temp), QStringList{QFileInfo(runFolders[0]).fileName()});
    struct stat folder {};
    ASSERT_EQ(::lstat(QFile::encodeName(runFolders[0]).constData(), &folder), 0);
    // Only the owner may read, write or enter the run folder. lstat looks at the path itself, so a
    // link planted there would not pass.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    // Escaping keeps any regex characters in the temporary path from changing the match.
    const QRegularExpression drawn(QStringLiteral("^") + QRegularExpression::escape(runFolders[0]) +
                                   QStringLiteral("/vantro[1-9]{8}\\.mp3$"));
    for (const QString& path : results()) {
        EXPECT_TRUE(drawn.match(path).hasMatch()) << path.toStdString();
        EXPECT_EQ(audioBitrate(path), 96000);
    }
    EXPECT_EQ(formatTag(results()[0], QStringLiteral("title")), QStringLiteral("first"));
    EXPECT_EQ(formatTag(results()[1], QStringLiteral("title")), QStringLiteral("third"));
    // Only the two results are left in the run folder.
    QStringList kept;
    for (const QString& path : results())
        kept << QFileInfo(path).fileName();
    kept.sort();
    EXPECT_EQ(testenv::entryNames(runFolders[0]), kept);

    // The share of files begun, then 0; busy during the run, not after it.
    EXPECT_EQ(progress.values, QList<int>({33, 67, 100, 0}));
    EXPECT_EQ(progress.caption(), QStringLiteral("Progress Bar"));
    EXPECT_TRUE(pointer.changes.contains(true));
    EXPECT_FALSE(pointer.busy());
    EXPECT_FALSE(conversion.running());

    // A second run keeps its files in a new folder; the first run's stay with whoever
    // took them over.
    list.removeRow(0);
    const QStringList firstRun = results();
    start();
    EXPECT_EQ(names(), QStringList{QStringLiteral("third.mp3")});
    EXPECT_EQ(runFoldersIn(temp).size(), 2);
    EXPECT_NE(batch->runFolder, runFolders[0]);
    for (const QString& path : firstRun)
        EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(Converting, TagsAndCoverPictureSurvive) {
    const QString flac = addFlac(QStringLiteral("covered.flac"));
    const QString cover = sources + QStringLiteral("/cover.png");
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(cover));
    // metaflac embeds the PNG as a picture block, and the MP3 must carry exactly one attached
    // picture from it.
    testenv::runTool(QStringLiteral("metaflac"),
                     {QStringLiteral("--import-picture-from=") + cover, flac});

    start();

    ASSERT_EQ(results().size(), 1);
    EXPECT_EQ(formatTag(results()[0], QStringLiteral("title")), QStringLiteral("covered"));
    EXPECT_EQ(formatTag(results()[0], QStringLiteral("artist")), QStringLiteral("Test Artist"));
    EXPECT_EQ(formatTag(results()[0], QStringLiteral("album")), QStringLiteral("Test Album"));
    EXPECT_EQ(attachedPictures(results()[0]), 1);
    EXPECT_EQ(audioBitrate(results()[0]), 96000);
}

// A total of 200,000 digits is no total: the track keeps its number and the file converts.
TEST_F(Converting, ATrackTotalThatIsNoShortNumberIsLeftOut) {
    const QString flac = addFlac(QStringLiteral("long total.flac"));
    const QString total = sources + QStringLiteral("/total.txt");
    testenv::writeFile(total, QByteArray(200000, '7'));
    // Both track tags are removed first, so TRACKNUMBER 4 and a TRACKTOTAL of 200000 sevens, read
    // from the file, are the only track values.
    testenv::runTool(QStringLiteral("metaflac"),
                     {QStringLiteral("--remove-tag=TRACKNUMBER"),
                      QStringLiteral("--remove-tag=TRACKTOTAL"),
                      QStringLiteral("--set-tag=TRACKNUMBER=4"),
                      QStringLiteral("--set-tag-from-file=TRACKTOTAL=") + total, flac});

    start();

    ASSERT_EQ(results().size(), 1) << report.failures().value(0).reason.toStdString();
    // The track tag must read exactly 4, with nothing of the oversized total.
    EXPECT_EQ(formatTag(results()[0], QStringLiteral("track")), QStringLiteral("4"));
}

TEST_F(Converting, WithoutFfmpegNothingConvertsAndNoReportIsShown) {
    QFile::remove(tools + QStringLiteral("/ffmpeg"));
    addFlac(QStringLiteral("a.flac"));
    addFlac(QStringLiteral("b.flac"));

    start();

    ASSERT_TRUE(batch);
    EXPECT_TRUE(batch->files.isEmpty());
    // The batch is empty, with no run folder, instead of absent, and the missing tool raises no
    // message.
    EXPECT_TRUE(batch->runFolder.isEmpty());
    EXPECT_TRUE(app.messages.shown.empty());
    EXPECT_TRUE(leftIn(temp).isEmpty());
    EXPECT_FALSE(pointer.busy());
    EXPECT_EQ(progress.values.last(), 0);
}

TEST_F(Converting, WithoutATemporaryFolderEveryFileFailsAndTheFolderIsToldOnce) {
    // TEMP names a folder that does not exist, so making the run folder fails before any tool
    // starts.
    qputenv("TEMP", QFile::encodeName(temp + QStringLiteral("/missing")));
    addFlac(QStringLiteral("a.flac"));
    addFlac(QStringLiteral("b.flac"));
    struct : convert::RunObserver {
        // This observer only overrides runFolderFailed and collects each call, so the count shows
        // the folder failure is told once per run, not once per file.
        void runFolderFailed(const convert::StepFailure& failure) override { told << failure; }
        QList<convert::StepFailure> told;
    } observer;
    conversion.addObserver(&observer);

    start();

    ASSERT_TRUE(batch);
    EXPECT_TRUE(batch->files.isEmpty());
    ASSERT_EQ(observer.told.size(), 1);
    EXPECT_EQ(observer.told[0].step, convert::Step::MakeRunFolder);
    EXPECT_EQ(observer.told[0].description, QStringLiteral("Path not found"));
    // Each source failed, and says why: none counts as passed over.
    ASSERT_EQ(report.failures().size(), 2);
    EXPECT_EQ(report.failures()[1].reason, QStringLiteral("no usable temporary folder"));
    EXPECT_TRUE(app.messages.shown.empty());
    // The only progress value is the final 0, since no file ever counted as begun.
    EXPECT_EQ(progress.values, QList<int>{0});
    EXPECT_TRUE(progress.captions.isEmpty()) << "no tool started";
}

TEST_F(Converting, AFileThatCannotGetANameIsReportedAndTheRunGoesOn) {
    // A generator stuck on one name: the first file takes it, the second finds none.
    app.random.draws.clear();
    addFlac(QStringLiteral("a.flac"));
    addFlac(QStringLiteral("b.flac"));

    start();

    EXPECT_EQ(names(), QStringList{QStringLiteral("a.mp3")});
    EXPECT_EQ(QFileInfo(results()[0]).fileName(), QStringLiteral("vantro55555555.mp3"));
    ASSERT_EQ(report.files.size(), 2);
    const std::optional<convert::StepFailure>& failed = report.files[1].failedStep;
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->step, convert::Step::DrawName);
    // The second file's draw meets a.mp3's file under that name, so it fails at the DrawName step
    // instead of overwriting it.
    EXPECT_EQ(failed->description, QStringLiteral("File already exists"));
    EXPECT_TRUE(app.messages.shown.empty()) << "the run shows nothing itself";
}

TEST_F(Converting, FailedToolsLeaveNothingBehindEvenWhenTheyWroteSomething) {
    addFlac(QStringLiteral("a.flac"));
    // An ffmpeg that leaves a tag-only file: once failing, once claiming success.
    for (const QByteArray& exit : {QByteArray("1"), QByteArray("0")}) {
        // Each pass rewrites ffmpeg with the given exit status, so an exit of 0 that leaves no
        // audio must be discarded just like a failing exit.
        writeScript(tools, QStringLiteral("ffmpeg"),
                    QByteArray(kLastArgumentToOut) +
                        "printf 'ID3\\004\\000\\000\\000\\000\\000\\000' > \"$out\"; exit " + exit);
        start();
        EXPECT_TRUE(results().isEmpty());
        // Even the run folder is gone, because a run in which every file fails leaves nothing in
        // the temporary folder.
        EXPECT_TRUE(leftIn(temp).isEmpty()) << leftIn(temp).join(u' ').toStdString();
    }
    EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(Converting, AFileWhoseReencodingFailsIsNoResult) {
    addFlac(QStringLiteral("a.flac"));
    addFlac(QStringLiteral("b.flac"));
    // The system lame is looked up before the tools copy is deleted, so the script below can hand
    // over to it.
    const QString realLame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    // lame missing, and lame failing on the first file only: the second still converts.
    QFile::remove(tools + QStringLiteral("/lame"));
    start();
    EXPECT_TRUE(results().isEmpty());
    EXPECT_TRUE(leftIn(temp).isEmpty()) << leftIn(temp).join(u' ').toStdString();

    const QString marker = sources + QStringLiteral("/lame-ran-once");
    // On its first call the script leaves the marker and kills itself with SIGKILL. Every later
    // call finds the marker and runs the real lame, so only a.flac's re-encode fails.
    writeScript(tools, QStringLiteral("lame"),
                "if [ -e '" + QFile::encodeName(marker) + "' ]; then exec '" +
                    QFile::encodeName(realLame) + "' \"$@\"; fi; : > '" +
                    QFile::encodeName(marker) + "'; kill -9 $$");
    start();
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.texts().join(u'|').toStdString();
    EXPECT_EQ(names(), QStringList{QStringLiteral("b.mp3")});
    EXPECT_EQ(audioBitrate(results()[0]), 96000);
    ASSERT_EQ(runFoldersIn(temp).size(), 1);
    // The run folder holds only b's result, so a.flac's ffmpeg output was removed after lame died.
    EXPECT_EQ(testenv::entryNames(runFoldersIn(temp)[0]),
              QStringList{QFileInfo(results()[0]).fileName()});
}

TEST_F(Converting, SourcesThatAreNotRegularFilesStartNoTool) {
    // A stand-in ffmpeg that logs each source it is given, then converts for real.
    const QString log = sources + QStringLiteral("/ffmpeg.log");
    const QString swapped = sources + QStringLiteral("/swapped.flac");
    // The script logs the resolved path of its sixth argument, which the test takes to be the
    // source. It then replaces swapped.flac with a FIFO and runs the real ffmpeg with -nostdin.
    writeScript(tools, QStringLiteral("ffmpeg"),
                "readlink -f \"$6\" >> '" + QFile::encodeName(log) + "'; rm -f '" +
                    QFile::encodeName(swapped) + "'; mkfifo '" + QFile::encodeName(swapped) +
                    "'; exec '" +
                    QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("ffmpeg"))) +
                    "' -nostdin \"$@\"");
    const QString first = addFlac(QStringLiteral("first.flac"));
    // Regular when listed; the first ffmpeg swaps it for a FIFO before its turn.
    addFlac(QStringLiteral("swapped.flac"));
    const QString zero = sources + QStringLiteral("/zero.flac");
    // Reading this link to /dev/zero would never end. Like the FIFO, the folder and the missing
    // path, it must be refused before any tool starts.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    addRow(zero);
    const QString fifo = sources + QStringLiteral("/pipe.flac");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    addRow(fifo);
    QDir(sources).mkpath(QStringLiteral("folder.flac"));
    addRow(sources + QStringLiteral("/folder.flac"));
    addRow(sources + QStringLiteral("/gone.flac"));
    // A neighbour's link to another file (dropped from a shared folder) is not followed.
    const QString theirs = sources + QStringLiteral("/theirs.flac");
    ASSERT_TRUE(QFile::link(first, theirs));
    // lchown succeeds only where the test may change ownership. Otherwise the other user's link is
    // never listed, and its check further down is skipped.
    const bool neighbour = ::lchown(QFile::encodeName(theirs).constData(), 65534, 65534) == 0;
    if (neighbour)
        addRow(theirs);
    const QString last = addFlac(QStringLiteral("last.flac"));

    start();

    EXPECT_EQ(names(), QStringList({QStringLiteral("first.mp3"), QStringLiteral("last.mp3")}));
    // Only first and last reached ffmpeg, since the log holds exactly their two paths. Every other
    // source was turned away before a tool started.
    EXPECT_EQ(QString::fromUtf8(fileContent(log)),
              first + QLatin1Char('\n') + last + QLatin1Char('\n'));
    if (neighbour) {
        EXPECT_EQ(report.failures().last().reason, QStringLiteral("a link of another user's"));
    }
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.texts().join(u'|').toStdString();
}

// The name is checked when its turn comes, but a neighbour may swap a FIFO in before the
// tool opens it: the tool must read the file that was checked, never block on the FIFO.
TEST_F(Converting, ASourceSwappedForAFifoAfterItsCheckIsStillReadAsTheFileChecked) {
    const QString source = addFlac(QStringLiteral("song.flac"));
    const QByteArray name = QFile::encodeName(source);
    // The script moves the checked source aside, puts a FIFO at its name and only then starts
    // ffmpeg, so reading by name would block forever.
    writeScript(tools, QStringLiteral("ffmpeg"),
                "mv -f '" + name + "' '" + name + ".moved' && mkfifo '" + name + "' && exec '" +
                    QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("ffmpeg"))) +
                    "' -nostdin \"$@\"");

    start();

    EXPECT_EQ(names(), QStringList{QStringLiteral("song.mp3")});
    // The output holds audio, so ffmpeg read the checked file, now under the .moved name, rather
    // than the FIFO.
    EXPECT_TRUE(convert::inspectMp3(results().value(0)).holdsAudio);
    struct stat status {};
    ASSERT_EQ(::lstat(name.constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the swap happened after the check";
}

TEST_F(Converting, LinksPlantedInASharedTemporaryFolderAreNeverWrittenThrough) {
    // A sticky, world-writable temporary folder lets anyone create entries in it, which is where
    // the planted links come from.
    ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 01777), 0);
    const QString outside = testenv::freshFolder(QStringLiteral("outside"));
    testenv::writeFile(outside + QStringLiteral("/precious"), "keep me");
    // Every name the run will draw can be foretold from the scripted draws: a neighbour
    // plants a dangling link at each, and at each re-encode name, into a folder of its own.
    QStringList planted;
    for (int file = 0; file < 2; ++file) {
        QString name = QStringLiteral("vantro");
        for (int digit = 0; digit < 8; ++digit)
            name += QChar(u'1' + int(9 * app.random.draws.at(8 * file + digit)));
        for (const QString& link :
             {name + QStringLiteral(".mp3"), name + QStringLiteral("_96 kbps.mp3")}) {
            // Only the very first link points at precious. The others dangle into outside under
            // their own names, so a write through any of them would add an entry there.
            const QString target = file == 0 && planted.isEmpty()
                                       ? outside + QStringLiteral("/precious")
                                       : outside + QLatin1Char('/') + link;
            ASSERT_TRUE(QFile::link(target, temp + QLatin1Char('/') + link));
            planted << link;
        }
    }
    planted.sort();
    addFlac(QStringLiteral("a.flac"));
    addFlac(QStringLiteral("b.flac"));

    start();

    EXPECT_EQ(names(), QStringList({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
    for (const QString& path : results())
        EXPECT_EQ(audioBitrate(path), 96000);
    // outside must still hold only precious, with its original bytes, which shows no write
    // followed any link.
    EXPECT_EQ(testenv::entryNames(outside), QStringList{QStringLiteral("precious")});
    EXPECT_EQ(fileContent(outside + QStringLiteral("/precious")), QByteArray("keep me"));
    QStringList expected = planted;
    expected << QFileInfo(batch->runFolder).fileName();
    expected.sort();
    EXPECT_EQ(leftIn(temp), expected);
    // Discarding the run's folder leaves the neighbour's links alone.
    convert::removeRunFolder(batch->runFolder);
    EXPECT_EQ(leftIn(temp), planted);
    for (const QString& link : planted)
        EXPECT_TRUE(QFileInfo(temp + QLatin1Char('/') + link).isSymLink());
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.texts().join(u'|').toStdString();
}

TEST_F(Converting, TheChosenBitrateGetsTheFullAudio) {
    // Broadband noise, against one direct 320 kbps encode and the bare two-step lines.
    const QString noise = sources + QStringLiteral("/noise.flac");
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // Four seconds of seeded white noise, stereo at 44.1 kHz, fill the high frequencies, so a lost
    // band would show in the measure.
    testenv::runTool(tool, {QStringLiteral("-nostdin"), QStringLiteral("-f"),
                            QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("anoisesrc=color=white:amplitude=0.5:sample_rate=44100:"
                                           "duration=4:seed=7"),
                            QStringLiteral("-ac"), QStringLiteral("2"), noise});
    const QString direct = sources + QStringLiteral("/direct320.mp3");
    testenv::runTool(tool, {QStringLiteral("-nostdin"), QStringLiteral("-i"), noise,
                            QStringLiteral("-b:a"), QStringLiteral("320k"), direct});
    const QString bare = sources + QStringLiteral("/bare.mp3");
    const QString bare128 = sources + QStringLiteral("/bare128.mp3");
    testenv::runTool(tool, {QStringLiteral("-nostdin"), QStringLiteral("-i"), noise,
                            QStringLiteral("-f"), QStringLiteral("mp3"), bare});
    testenv::runTool(QStringLiteral("lame"),
                     {QStringLiteral("--quiet"), QStringLiteral("-h"), QStringLiteral("-m"),
                      QStringLiteral("s"), QStringLiteral("-b"), QStringLiteral("128"), bare,
                      bare128});
    addRow(noise);

    bitrate = QStringLiteral("320 kbps");
    start();
    ASSERT_EQ(results().size(), 1);
    EXPECT_EQ(audioBitrate(results()[0]), 320000);
    const double directHighBand = levelAbove(direct, 17500);
    // A direct 320 kbps encode must keep the band above 17.5 kHz within 10 of the source's level,
    // which checks that the measure itself works.
    EXPECT_GT(directHighBand, levelAbove(noise, 17500) - 10) << "the measure itself";
    // The run's 320 kbps output must match the direct encode above 17.5 kHz within 2, so its two
    // steps do not cut that band.
    EXPECT_NEAR(levelAbove(results()[0], 17500), directHighBand, 2.0);

    bitrate = QStringLiteral("128 kbps");
    start();
    ASSERT_EQ(results().size(), 1);
    EXPECT_EQ(audioBitrate(results()[0]), 128000);
    // At 128 kbps the output must keep at least as much above 10 kHz as the bare two-step file,
    // less 0.5.
    EXPECT_GE(levelAbove(results()[0], 10000), levelAbove(bare128, 10000) - 0.5);
}

TEST_F(Converting, SameNamesAndAwkwardNamesAllConvert) {
    const QStringList folders = {QStringLiteral("one"), QStringLiteral("two"),
                                 QStringLiteral("-\"q\" $HOME `id` ü\nline")};
    for (const QString& folder : folders) {
        QDir(sources).mkpath(folder);
        addFlac(folder + QStringLiteral("/song"));
    }
    // A name starting with -- must reach the tools as a path, not as an option.
    addFlac(QStringLiteral("--help \"it's\" $(x).flac"));

    start();

    EXPECT_TRUE(app.messages.shown.empty());
    EXPECT_EQ(names(), QStringList({QStringLiteral("song.mp3"), QStringLiteral("song.mp3"),
                                    QStringLiteral("song.mp3"),
                                    QStringLiteral("--help \"it's\" $(x).mp3")}));
    const QStringList paths = results();
    // Four sources, three of them displayed as song.mp3, still get four distinct output paths.
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), 4);
}

TEST_F(Converting, InputDuringARunNeitherRepeatsNorBreaksIt) {
    addFlac(QStringLiteral("a.flac"));
    addFlac(QStringLiteral("b.flac"));
    addFlac(QStringLiteral("c.flac"));
    // While the first file converts: start again, and remove the second row.
    std::optional<bool> secondStart;
    // The single-shot fires once the event loop turns inside convertToEnd, while the first file is
    // converting.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(conversion.running());
        secondStart =
            conversion.start({list.item(0)->text()}, [] { return QStringLiteral("8 kbps"); });
        // Row 1 is b.flac, which has not begun yet, so it drops out of the run. The 8 kbps asked
        // for by the second start is ignored, as the bitrate checks show.
        list.removeRow(1);
    });
    start();
    ASSERT_TRUE(secondStart);
    EXPECT_FALSE(*secondStart) << "a second start changes nothing";
    EXPECT_EQ(names(), QStringList({QStringLiteral("a.mp3"), QStringLiteral("c.mp3")}));
    ASSERT_EQ(runFoldersIn(temp).size(), 1);
    // Exactly two files sit in the run folder: b.flac left nothing, and the refused start added
    // nothing.
    EXPECT_EQ(testenv::entryNames(runFoldersIn(temp)[0]).size(), 2);
    for (const QString& path : results())
        EXPECT_EQ(audioBitrate(path), 96000);

    // Clearing the list during a run ends it after the file in hand.
    convert::removeRunFolder(batch->runFolder);
    list.clear();
    addRow(sources + QStringLiteral("/a.flac"));
    addRow(sources + QStringLiteral("/b.flac"));
    QTimer whileFfmpegRuns;
    QObject::connect(&whileFfmpegRuns, &QTimer::timeout, [&] {
        // The caption starts with "Please wait.. " while ffmpeg runs, so the list is cleared
        // during a.flac's conversion. The timer stops after that one clear.
        if (progress.caption().startsWith(QStringLiteral("Please wait.. "))) {
            list.removeRows(0, list.rowCount());
            whileFfmpegRuns.stop();
        }
    });
    whileFfmpegRuns.start(0);
    start();
    // a.flac was already in hand when the list was cleared, so it still converts, while b.flac
    // never begins.
    EXPECT_EQ(names(), QStringList{QStringLiteral("a.mp3")});
    EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(Converting, EndingTheProgramEndsTheRunAndItsFiles) {
    // An ffmpeg that writes its output at once and then takes its time.
    const QString pidFile = sources + QStringLiteral("/pid");
    // The script writes partial output, records its process id and then sleeps forever in place of
    // itself, so the tool never ends on its own.
    writeScript(tools, QStringLiteral("ffmpeg"),
                QByteArray(kLastArgumentToOut) + "printf 'partial' > \"$out\"; echo $$ > '" +
                    QFile::encodeName(pidFile) + "'; exec sleep infinity");
    addFlac(QStringLiteral("a.flac"));
    addFlac(QStringLiteral("b.flac"));
    QTimer whenToolRuns;
    QObject::connect(&whenToolRuns, &QTimer::timeout, [&] {
        // Waiting for the trailing newline ensures the process id is fully written before the
        // program is ended.
        if (fileContent(pidFile).endsWith('\n')) {
            whenToolRuns.stop();
            app.lifetime.endProgram();
        }
    });
    whenToolRuns.start(5);

    start();

    EXPECT_FALSE(batch) << "nothing is handed over";
    EXPECT_TRUE(app.lifetime.ending());
    EXPECT_TRUE(leftIn(temp).isEmpty()) << leftIn(temp).join(u' ').toStdString();
    const pid_t pid = fileContent(pidFile).trimmed().toInt();
    ASSERT_GT(pid, 0);
    // kill with signal 0 only tests whether the process exists, and it must fail because the run
    // ended the sleeping tool.
    EXPECT_NE(::kill(pid, 0), 0) << "the running tool must be gone";
    EXPECT_TRUE(app.messages.shown.empty());
    EXPECT_FALSE(conversion.running());
    testenv::recoverFromProgramEnd();
}

TEST_F(Converting, ReportsNameCrashesExitCodesAndToolsThatCannotStart) {
    const QByteArray realFfmpeg =
        QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
    writeScript(tools, QStringLiteral("ffmpeg"),
                "case \"$(readlink -f \"$6\")\" in */crash.flac) kill -SEGV $$;; */code.flac) "
                "echo 'Invalid data found' >&2; exit 3;; esac; exec '" +
                    realFfmpeg + "' -nostdin \"$@\"");
    addFlac(QStringLiteral("crash.flac"));
    addFlac(QStringLiteral("code.flac"));
    addFlac(QStringLiteral("good.flac"));
    const QString logFolder = testenv::freshFolder(QStringLiteral("log"));
    convert::RunLog log(logFolder);
    conversion.addObserver(&log);
    ASSERT_TRUE(convertToEnd(
        conversion, list, [] { return QStringLiteral("96 kbps"); }, &report));

    ASSERT_EQ(report.files.size(), 3);
    EXPECT_EQ(report.files[0].result, convert::FileReport::Result::ToolFailed);
    EXPECT_EQ(report.files[0].reason(),
              QStringLiteral("ffmpeg was ended by signal 11 (Segmentation fault)"));
    EXPECT_EQ(report.files[1].reason(),
              QStringLiteral("ffmpeg exited with code 3: Invalid data found"));
    EXPECT_EQ(report.files[2].result, convert::FileReport::Result::Converted);
    EXPECT_EQ(report.files[2].tools.size(), 2) << "ffmpeg, then lame";
    EXPECT_EQ(report.failures().size(), 2);
    EXPECT_EQ(report.batch.files.size(), 1);
    const QString logged = QString::fromUtf8(fileContent(log.path()));
    // The run log, added as an ordinary observer, writes the same two endings as indented lines.
    EXPECT_TRUE(logged.contains(QStringLiteral("  ended by signal 11 (Segmentation fault)\n")))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("  exit code 3\n")));

    // Without lame every file gives no result, and says which tool could not start.
    convert::removeRunFolder(report.batch.runFolder);
    QFile::remove(tools + QStringLiteral("/lame"));
    // Removing rows 0 and 1 leaves only good.flac, which converted while lame was present.
    list.removeRows(0, 2);
    ASSERT_TRUE(convertToEnd(
        conversion, list, [] { return QStringLiteral("96 kbps"); }, &report));
    ASSERT_EQ(report.failures().size(), 1);
    // ffmpeg ran first, so the failure names lame as the tool that could not start.
    EXPECT_EQ(report.failures()[0].reason, QStringLiteral("lame could not be started"));
    EXPECT_TRUE(report.batch.files.isEmpty());
    EXPECT_TRUE(report.batch.runFolder.isEmpty());
    EXPECT_TRUE(leftIn(temp).isEmpty());
}

TEST_F(Converting, SlotsNeverWaitOnEachOtherAndEachToolHoldsOnlyItsOwnSource) {
    // The first file's ffmpeg holds until the last file is reported: with three slots,
    // the others must begin and end meanwhile. Each ffmpeg lists the files it holds open.
    const QString listings = testenv::freshFolder(QStringLiteral("listings"));
    // The gate's file lives among the listings, and a.flac's ffmpeg waits at it until the observer
    // passes it.
    Gate lastDone(listings + QStringLiteral("/last-done"));
    const QByteArray realFfmpeg =
        QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
    writeScript(tools, QStringLiteral("ffmpeg"),
                "name=$(basename \"$(readlink -f \"$6\")\"); ls -l /proc/$$/fd > '" +
                    QFile::encodeName(listings) + "/fds-'$name; [ $name = a.flac ] && " +
                    lastDone.waitHere() + "'" + realFfmpeg + "' -nostdin \"$@\"");
    for (const char* name : {"a.flac", "b.flac", "c.flac", "d.flac", "e.flac"})
        addFlac(QLatin1String(name));
    // The first file's tool goes on once the last file's report is in.
    struct : convert::RunObserver {
        void fileReported(int position, int, const convert::FileReport&) override {
            told << position;
            // Position 5 is e.flac, the last source. Its report releases a.flac's ffmpeg, so the
            // run can only finish if b through e used the other two slots meanwhile.
            if (position == 5)
                lastDone->pass();
        }
        QList<int> told;
        Gate* lastDone = nullptr;
    } observer;
    observer.lastDone = &lastDone;
    conversion.addObserver(&observer);
    conversion.setFilesInFlight(3);

    start();

    EXPECT_EQ(names(), QStringList({QStringLiteral("a.mp3"), QStringLiteral("b.mp3"),
                                    QStringLiteral("c.mp3"), QStringLiteral("d.mp3"),
                                    QStringLiteral("e.mp3")}))
        << "handed over in source order";
    for (const QString& path : results())
        EXPECT_EQ(audioBitrate(path), 96000);
    ASSERT_EQ(runFoldersIn(temp).size(), 1);
    EXPECT_EQ(testenv::entryNames(runFoldersIn(temp)[0]).size(), 5) << "no leftovers";
    EXPECT_EQ(progress.values.last(), 0);
    EXPECT_FALSE(pointer.busy());
    ASSERT_EQ(observer.told.size(), 5);
    // a.flac, at position 1, is reported last, after all the others ended while it waited.
    EXPECT_EQ(observer.told.last(), 1) << "told as each ends";
    for (const char* name : {"a.flac", "b.flac", "c.flac", "d.flac", "e.flac"}) {
        const QString held = QString::fromUtf8(
            fileContent(listings + QStringLiteral("/fds-") + QLatin1String(name)));
        // Each tool holds exactly one descriptor into the sources folder, its own source, so no
        // other slot's open source reaches it.
        EXPECT_EQ(held.count(sources + QStringLiteral("/")), 1) << name << held.toStdString();
        EXPECT_TRUE(held.contains(sources + QLatin1Char('/') + QLatin1String(name)));
    }
}

TEST_F(Converting, WhileTheRunMayBeginNoFileASlotWaitsForTheNextToEnd) {
    // As a terminal run holding finished files back for their turn says: a free slot
    // waits, yet with nothing in flight the next file begins all the same.
    for (const char* name : {"a.flac", "b.flac", "c.flac"})
        addFlac(QLatin1String(name), 0.3);
    struct : convert::RunObserver {
        void fileStarted(int position, int, const QString&) override {
            events << QStringLiteral("begun %1").arg(position);
        }
        void fileReported(int position, int, const convert::FileReport&) override {
            events << QStringLiteral("ended %1").arg(position);
        }
        QStringList events;
    } observer;
    conversion.addObserver(&observer);
    conversion.setFilesInFlight(2);
    // The run is told it may never begin a file, yet with two slots it still converts all three
    // sources, one at a time.
    conversion.setMayBegin([] { return false; });

    start();

    // Strict alternation of begun and ended shows that the second slot stays idle, and a file
    // begins only once nothing is in flight.
    EXPECT_EQ(observer.events, QStringList({QStringLiteral("begun 1"), QStringLiteral("ended 1"),
                                            QStringLiteral("begun 2"), QStringLiteral("ended 2"),
                                            QStringLiteral("begun 3"), QStringLiteral("ended 3")}));
    EXPECT_EQ(names().size(), 3);
}

namespace {

// An ID3v2.3 tag around `body`.
QByteArray id3Tag(const QByteArray& body) {
    // After the ID3 marker and version bytes come four size bytes of 7 bits each, most significant
    // first, so a 10-byte body gives 0, 0, 0, 10.
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (const int shift : {21, 14, 7, 0})
        tag += char((body.size() >> shift) & 0x7f);
    return tag + body;
}

// The audio frames of a FLAC file without its "fLaC" marker and metadata blocks.
QByteArray framesOnly(const QByteArray& flac) {
    qsizetype at = 4;
    // Past the 4-byte fLaC marker, each block header holds the last-block flag in its top bit and
    // a 24-bit big-endian length, so a 34-byte block moves at from 4 to 42. The loop also stops
    // when a header would run past the end.
    for (bool last = false; !last && at + 4 <= flac.size();) {
        last = (quint8(flac.at(at)) & 0x80) != 0;
        at += 4 + ((quint8(flac.at(at + 1)) << 16) | (quint8(flac.at(at + 2)) << 8) |
                   quint8(flac.at(at + 3)));
    }
    // When at has run past the end, mid returns an empty array.
    return flac.mid(at);
}

} // namespace

TEST_F(Converting, SourcesAreReadAsFlacAloneWhateverTheyHold) {
    // A FLAC stream behind a few bytes of junk, behind an ID3v2 tag, or frames alone
    // behind unparsable bytes with no "fLaC" marker, convert as they would by their name;
    // a file without one says it is no FLAC file.
    const QString clean = sources + QStringLiteral("/clean.flac");
    ASSERT_TRUE(testenv::makeFlac(clean, 1.0));
    const QByteArray stream = fileContent(clean);
    testenv::writeFile(sources + QStringLiteral("/junk.flac"), "JUNKJUNK" + stream);
    testenv::writeFile(sources + QStringLiteral("/tagged.flac"),
                       id3Tag(QByteArray(10, '\0')) + stream);
    QByteArray unparsable;
    for (int i = 0; i < 1000; ++i)
        unparsable += char(i * 7 % 251);
    testenv::writeFile(sources + QStringLiteral("/bare frames.flac"),
                       unparsable.replace("\xff", "\x7f") + framesOnly(stream));
    testenv::writeFile(sources + QStringLiteral("/text.flac"), "no audio here\n");
    // A tag that holds the marker, then a playlist naming another file: ffmpeg's probe
    // would read it as HLS and convert the file it names.
    const QString memo = sources + QStringLiteral("/private memo.flac");
    ASSERT_TRUE(testenv::makeFlac(memo, 2.0));
    // The tag body begins with fLaC, and after the tag comes an HLS playlist that points at memo
    // through a file URL.
    testenv::writeFile(sources + QStringLiteral("/playlist.flac"),
                       id3Tag("fLaC" + QByteArray(6, '\0')) +
                           "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile://" +
                           QFile::encodeName(memo) + "\n#EXT-X-ENDLIST\n");
    for (const char* name :
         {"junk.flac", "tagged.flac", "bare frames.flac", "text.flac", "playlist.flac"})
        addRow(sources + QLatin1Char('/') + QLatin1String(name));

    start();

    // Only the three recoverable streams convert. The playlist fails with the same reason as plain
    // text, so the file it names is never read.
    EXPECT_EQ(names(), QStringList({QStringLiteral("junk.mp3"), QStringLiteral("tagged.mp3"),
                                    QStringLiteral("bare frames.mp3")}));
    ASSERT_EQ(report.failures().size(), 2);
    for (const auto& failure : report.failures())
        EXPECT_EQ(failure.reason, QStringLiteral("not a FLAC file"))
            << failure.source.toStdString();
}

TEST_F(Converting, AModalDialogHoldsEveryNextStepUntilItCloses) {
    ScriptedModals modals;
    // held is a second run given the modals fake, separate from the fixture's run.
    convert::ConversionRun held{
        app.context.platform, app.lifetime, tools, progress, pointer, &modals};
    // ffmpeg holds until released; lame tells when it starts.
    Gate release(sources + QStringLiteral("/release-ffmpeg"));
    const QString lameStarted = sources + QStringLiteral("/lame-started");
    const auto real = [](const char* tool) {
        return QFile::encodeName(QStandardPaths::findExecutable(QLatin1String(tool)));
    };
    // ffmpeg waits at the release gate, and lame touches a marker as it starts, so the test can
    // see how far the run has come.
    writeScript(tools, QStringLiteral("ffmpeg"),
                release.waitHere() + "exec '" + real("ffmpeg") + "' -nostdin \"$@\"");
    writeScript(tools, QStringLiteral("lame"),
                "touch '" + QFile::encodeName(lameStarted) + "'; exec '" + real("lame") +
                    "' \"$@\"");
    addFlac(QStringLiteral("a.flac"));
    std::optional<convert::RunReport> told;
    // start returns at once here, so the finished callback keeps a copy of the report for the test
    // to poll.
    held.setFinished([&told](const convert::RunReport& finished) { told = finished; });

    // A dialog open as the run begins: nothing begins until it closes.
    modals.isOpen = true;
    ASSERT_TRUE(held.start({list.item(0)->text()}, [] { return QStringLiteral("96 kbps"); }));
    ASSERT_TRUE(testenv::waitUntil([&] { return !modals.waiting.empty(); }));
    EXPECT_TRUE(progress.values.isEmpty());
    EXPECT_TRUE(progress.captions.isEmpty()) << "no tool started";
    modals.close();
    ASSERT_TRUE(testenv::waitUntil([&] { return !progress.captions.isEmpty(); }));

    // One opened while ffmpeg runs: its end waits, and lame with it, the caption stays.
    modals.isOpen = true;
    release.pass();
    // ffmpeg is released and ends, but its next step waits behind the open dialog, and lame waits
    // with it.
    ASSERT_TRUE(testenv::waitUntil([&] { return !modals.waiting.empty(); }));
    EXPECT_FALSE(QFile::exists(lameStarted));
    EXPECT_TRUE(progress.caption().startsWith(QStringLiteral("Please wait.. ")));
    modals.close();
    ASSERT_TRUE(testenv::waitUntil([&] { return told.has_value(); }, std::chrono::minutes(1)));
    EXPECT_TRUE(QFile::exists(lameStarted));
    EXPECT_EQ(told->batch.files.size(), 1);
    convert::removeRunFolder(told->batch.runFolder);
}

TEST_F(Converting, ARunStartedAsTheLastOneEndsIsTheOnlyOneStillTold) {
    // The first observer starts the next run as it hears the first one end: the observers
    // after it and the finished callback hear only the new run's end.
    const QString source = addFlac(QStringLiteral("a.flac"));
    struct Counting : convert::RunObserver {
        void runFinished(const convert::RunReport& report) override {
            kept << int(report.batch.files.size());
            // std::exchange empties startNext before calling it, so the nested run's end does not
            // start a third run.
            if (const std::function<void()> next = std::exchange(startNext, {}))
                next();
        }
        std::function<void()> startNext;
        QList<int> kept;
    } starter, later;
    conversion.addObserver(&starter);
    conversion.addObserver(&later);
    int finishedCalls = 0;
    conversion.setFinished([&finishedCalls](const convert::RunReport&) { ++finishedCalls; });
    const auto startOne = [&] { return conversion.start({source}, [this] { return bitrate; }); };
    starter.startNext = [&] { EXPECT_TRUE(startOne()); };

    ASSERT_TRUE(startOne());
    ASSERT_TRUE(testenv::waitUntil([&] { return starter.kept.size() == 2; }));

    EXPECT_EQ(starter.kept, QList<int>({1, 1}));
    // later would have heard the first run's end after starter, but the nested start cuts that
    // notice off, so it hears only the second.
    EXPECT_EQ(later.kept, QList<int>{1}) << "the first run's end stops at the next start";
    // The finished callback is called once, for the second run, so a restart from an observer also
    // suppresses the first run's finished call.
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_FALSE(conversion.running());
}
