#include "convert/bitrate_choice.h"
#include "convert/conversion_steps.h"
#include "convert_fixtures.h"
#include "shell/failure.h"
#include "support/fake_platform.h"
#include "ui/main_window.h"
#include "ui/media_player.h"
#include "ui/results_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/stat.h>

using namespace convertfixtures;

TEST(ConversionSteps, FfmpegCommandLineIsExact) {
    EXPECT_EQ(
        convert::ffmpegCommandLine(QStringLiteral("/opt/app"), QStringLiteral("/m/a b.flac"),
                                   QStringLiteral("/t/vantro12345678.mp3")),
        QStringLiteral("\"/opt/app/ffmpeg\" -i \"/m/a b.flac\" -b:a 320k -compression_level 9 "
                       "-f mp3 \"/t/vantro12345678.mp3\""));
    EXPECT_EQ(convert::ffmpegCommandLine(QStringLiteral("/a"), QStringLiteral("/m/\"x\".flac"),
                                         QStringLiteral("/t/v.mp3")),
              QStringLiteral("\"/a/ffmpeg\" -i \"/m/\"\"\"x\"\"\".flac\" -b:a 320k "
                             "-compression_level 9 -f mp3 \"/t/v.mp3\""));
}

TEST(ConversionSteps, DisplayNamesDropOnlyTheLastExtension) {
    EXPECT_EQ(convert::displayName(QStringLiteral("/m/Live.Set.01.flac")),
              QStringLiteral("Live.Set.01.mp3"));
    EXPECT_EQ(convert::displayName(QStringLiteral("/m.d/a.b.flac")), QStringLiteral("a.b.mp3"));
    EXPECT_EQ(convert::displayName(QStringLiteral("/m.d/noextension")),
              QStringLiteral("noextension.mp3"));
}

TEST(ConversionSteps, DrawnNamesAreNeverOnesThatExist) {
    fakes::Random random;
    fakes::Clock clock;
    const QString temp = testenv::freshFolder();
    // The first two names drawn are taken: one by a file, one by a dangling link.
    testenv::writeFile(temp + QStringLiteral("/vantro11111111.mp3"), "taken");
    QFile::link(temp + QStringLiteral("/nowhere"), temp + QStringLiteral("/vantro55555555.mp3"));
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
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(pattern.match(convert::drawConvertedFilePath(real, clock, temp)).hasMatch());
}

namespace {

// A main window with the real tools (or stand-ins) and a temporary folder of its own.
struct ConversionRun : testing::Test {
    QString temp = testenv::freshFolder(QStringLiteral("temp"));
    QByteArray oldTemp = qgetenv("TEMP");
    QString tools = testenv::makeAppFolder();
    QString sources = testenv::freshFolder(QStringLiteral("sources"));
    fakes::TestApp app{tools};
    MainWindow form{app.context};

    void SetUp() override {
        qputenv("TEMP", QFile::encodeName(temp));
        std::mt19937 engine(12345);
        for (int i = 0; i < 4000; ++i)
            app.random.draws.push_back(std::uniform_real_distribution<double>(0, 1)(engine));
        form.sourceList->addColumn(QStringLiteral("FLAC File(s)"));
        form.bitrateBox->addItems(convert::bitrateEntries());
        form.bitrateBox->setCurrentText(QStringLiteral("96 kbps"));
    }
    void TearDown() override {
        if (form.resultsWindowLoaded())
            form.resultsWindow().player->setSource(QString());
        qputenv("TEMP", oldTemp);
    }

    QString addFlac(const QString& name, double seconds = 1.0) {
        const QString path = sources + QLatin1Char('/') + name;
        EXPECT_TRUE(testenv::makeFlac(path, seconds, QFileInfo(name).completeBaseName()));
        form.sourceList->addRow(path);
        return path;
    }
    QStringList resultRows() {
        QStringList rows;
        for (int i = 1; i <= form.resultsWindow().resultsList->rowCount(); ++i)
            rows << form.resultsWindow().resultsList->rowText(i);
        return rows;
    }
    const QStringList& results() { return form.resultsWindow().convertedFiles().paths(); }
};

} // namespace

TEST_F(ConversionRun, AnEmptyListSaysSoAndTouchesNothingElse) {
    form.startConverting();
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_EQ(app.messages.shown[0].text, QStringLiteral("No files added."));
    EXPECT_EQ(app.messages.shown[0].title, QStringLiteral("Ondavell"));
    EXPECT_EQ(app.messages.shown[0].icon, platform::MsgIcon::None);
    EXPECT_FALSE(form.resultsWindowLoaded());
}

TEST_F(ConversionRun, FilesThatConvertReachTheResultsWindowInSourceOrder) {
    addFlac(QStringLiteral("first.flac"));
    const QString notAudio = sources + QStringLiteral("/second.flac");
    testenv::writeFile(notAudio, "this is not audio\n");
    form.sourceList->addRow(notAudio);
    addFlac(QStringLiteral("third.flac"));
    form.show();

    form.startConverting();

    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.texts().join(u'|').toStdString();
    EXPECT_EQ(resultRows(),
              QStringList({QStringLiteral("first.mp3"), QStringLiteral("third.mp3")}));
    ASSERT_EQ(results().size(), 2);
    // The files live in the run's own private folder inside the temporary folder.
    const QStringList runFolders = runFoldersIn(temp);
    ASSERT_EQ(runFolders.size(), 1);
    EXPECT_EQ(leftIn(temp), QStringList{QFileInfo(runFolders[0]).fileName()});
    struct stat folder {};
    ASSERT_EQ(::lstat(QFile::encodeName(runFolders[0]).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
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

    EXPECT_EQ(form.resultsWindow().player->source(), results()[0]);
    EXPECT_TRUE(form.resultsWindow().isVisible());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.pointer().value(), 0);
    EXPECT_EQ(form.progressBar->value(), 0);
    EXPECT_EQ(form.progressBar->caption(), QStringLiteral("Progress Bar"));

    // Back takes the run folder with the files; a second run forgets the first run's
    // results and keeps its own in a new folder, which closing the results window removes.
    form.resultsWindow().goBack();
    EXPECT_TRUE(leftIn(temp).isEmpty()) << leftIn(temp).join(u' ').toStdString();
    form.sourceList->removeRow(1);
    form.startConverting();
    EXPECT_EQ(resultRows(), QStringList({QStringLiteral("third.mp3")}));
    EXPECT_EQ(results().size(), 1);
    EXPECT_EQ(runFoldersIn(temp).size(), 1);
    form.resultsWindow().close();
    EXPECT_TRUE(leftIn(temp).isEmpty());
    testenv::recoverFromProgramEnd();
}

TEST_F(ConversionRun, TagsAndCoverPictureSurvive) {
    const QString flac = addFlac(QStringLiteral("covered.flac"));
    const QString cover = sources + QStringLiteral("/cover.png");
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(cover));
    testenv::runTool(QStringLiteral("metaflac"),
                     {QStringLiteral("--import-picture-from=") + cover, flac});

    form.startConverting();

    ASSERT_EQ(results().size(), 1);
    EXPECT_EQ(formatTag(results()[0], QStringLiteral("title")), QStringLiteral("covered"));
    EXPECT_EQ(formatTag(results()[0], QStringLiteral("artist")), QStringLiteral("Test Artist"));
    EXPECT_EQ(formatTag(results()[0], QStringLiteral("album")), QStringLiteral("Test Album"));
    EXPECT_EQ(attachedPictures(results()[0]), 1);
    EXPECT_EQ(audioBitrate(results()[0]), 96000);
}

TEST_F(ConversionRun, WithoutFfmpegNothingConvertsAndNoReportIsShown) {
    QFile::remove(tools + QStringLiteral("/ffmpeg"));
    addFlac(QStringLiteral("a.flac"));
    addFlac(QStringLiteral("b.flac"));

    form.startConverting();

    EXPECT_EQ(app.messages.texts(), QStringList{QStringLiteral("Failed to convert file(s).")});
    EXPECT_EQ(app.messages.shown[0].icon, platform::MsgIcon::None);
    EXPECT_TRUE(leftIn(temp).isEmpty());
    EXPECT_FALSE(form.resultsWindow().isVisible());
    EXPECT_EQ(form.pointer().value(), 0);
    EXPECT_EQ(form.progressBar->value(), 0);
}

TEST_F(ConversionRun, FailedToolsLeaveNothingBehindEvenWhenTheyWroteSomething) {
    addFlac(QStringLiteral("a.flac"));
    // An ffmpeg that leaves a tag-only file: once failing, once claiming success.
    for (const QByteArray& exit : {QByteArray("1"), QByteArray("0")}) {
        writeScript(tools, QStringLiteral("ffmpeg"),
                    QByteArray(kLastArgumentToOut) +
                        "printf 'ID3\\004\\000\\000\\000\\000\\000\\000' > \"$out\"; exit " + exit);
        app.messages.shown.clear();
        form.startConverting();
        EXPECT_EQ(app.messages.texts(), QStringList{QStringLiteral("Failed to convert file(s).")});
        EXPECT_TRUE(leftIn(temp).isEmpty()) << leftIn(temp).join(u' ').toStdString();
    }
}

TEST_F(ConversionRun, AFileWhoseReencodingFailsIsNoResult) {
    addFlac(QStringLiteral("a.flac"));
    addFlac(QStringLiteral("b.flac"));
    const QString realLame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    // lame missing, and lame failing on the first file only: the second still converts.
    QFile::remove(tools + QStringLiteral("/lame"));
    form.startConverting();
    EXPECT_EQ(app.messages.texts(), QStringList{QStringLiteral("Failed to convert file(s).")});
    EXPECT_FALSE(form.resultsWindow().isVisible());
    EXPECT_TRUE(leftIn(temp).isEmpty()) << leftIn(temp).join(u' ').toStdString();

    app.messages.shown.clear();
    const QString marker = sources + QStringLiteral("/lame-ran-once");
    writeScript(tools, QStringLiteral("lame"),
                "if [ -e '" + QFile::encodeName(marker) + "' ]; then exec '" +
                    QFile::encodeName(realLame) + "' \"$@\"; fi; : > '" +
                    QFile::encodeName(marker) + "'; kill -9 $$");
    form.startConverting();
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.texts().join(u'|').toStdString();
    EXPECT_EQ(resultRows(), QStringList{QStringLiteral("b.mp3")});
    ASSERT_EQ(results().size(), 1);
    EXPECT_EQ(audioBitrate(results()[0]), 96000);
    ASSERT_EQ(runFoldersIn(temp).size(), 1);
    EXPECT_EQ(testenv::entryNames(runFoldersIn(temp)[0]),
              QStringList{QFileInfo(results()[0]).fileName()});
}

TEST_F(ConversionRun, SourcesThatAreNotRegularFilesStartNoTool) {
    // A stand-in ffmpeg that logs each source it is given, then converts for real.
    const QString log = sources + QStringLiteral("/ffmpeg.log");
    const QString swapped = sources + QStringLiteral("/swapped.flac");
    writeScript(tools, QStringLiteral("ffmpeg"),
                "printf '%s\\n' \"$2\" >> '" + QFile::encodeName(log) + "'; rm -f '" +
                    QFile::encodeName(swapped) + "'; mkfifo '" + QFile::encodeName(swapped) +
                    "'; exec '" +
                    QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("ffmpeg"))) +
                    "' -nostdin \"$@\"");
    const QString first = addFlac(QStringLiteral("first.flac"));
    // Regular when listed; the first ffmpeg swaps it for a FIFO before its turn.
    addFlac(QStringLiteral("swapped.flac"));
    const QString zero = sources + QStringLiteral("/zero.flac");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    form.sourceList->addRow(zero);
    const QString fifo = sources + QStringLiteral("/pipe.flac");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    form.sourceList->addRow(fifo);
    QDir(sources).mkpath(QStringLiteral("folder.flac"));
    form.sourceList->addRow(sources + QStringLiteral("/folder.flac"));
    form.sourceList->addRow(sources + QStringLiteral("/gone.flac"));
    const QString last = addFlac(QStringLiteral("last.flac"));

    form.startConverting();

    EXPECT_EQ(resultRows(), QStringList({QStringLiteral("first.mp3"), QStringLiteral("last.mp3")}));
    EXPECT_EQ(QString::fromUtf8(fileContent(log)),
              first + QLatin1Char('\n') + last + QLatin1Char('\n'));
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.texts().join(u'|').toStdString();
}

TEST_F(ConversionRun, LinksPlantedInASharedTemporaryFolderAreNeverWrittenThrough) {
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

    form.startConverting();

    EXPECT_EQ(resultRows(), QStringList({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
    for (const QString& path : results())
        EXPECT_EQ(audioBitrate(path), 96000);
    EXPECT_EQ(testenv::entryNames(outside), QStringList{QStringLiteral("precious")});
    EXPECT_EQ(fileContent(outside + QStringLiteral("/precious")), QByteArray("keep me"));
    ASSERT_EQ(runFoldersIn(temp).size(), 1);
    QStringList expected = planted;
    expected << QFileInfo(runFoldersIn(temp)[0]).fileName();
    expected.sort();
    EXPECT_EQ(leftIn(temp), expected);
    // Back removes the run's folder and leaves the neighbour's links alone.
    form.resultsWindow().goBack();
    EXPECT_EQ(leftIn(temp), planted);
    for (const QString& link : planted)
        EXPECT_TRUE(QFileInfo(temp + QLatin1Char('/') + link).isSymLink());
    EXPECT_TRUE(app.messages.shown.empty()) << app.messages.texts().join(u'|').toStdString();
}

TEST_F(ConversionRun, TheChosenBitrateGetsTheFullAudio) {
    // Broadband noise, against one direct 320 kbps encode and the bare two-step lines.
    const QString noise = sources + QStringLiteral("/noise.flac");
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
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
    form.sourceList->addRow(noise);

    form.bitrateBox->setCurrentText(QStringLiteral("320 kbps"));
    form.startConverting();
    ASSERT_EQ(results().size(), 1);
    EXPECT_EQ(audioBitrate(results()[0]), 320000);
    const double directHighBand = levelAbove(direct, 17500);
    EXPECT_GT(directHighBand, levelAbove(noise, 17500) - 10) << "the measure itself";
    EXPECT_NEAR(levelAbove(results()[0], 17500), directHighBand, 2.0);

    form.resultsWindow().goBack();
    form.bitrateBox->setCurrentText(QStringLiteral("128 kbps"));
    form.startConverting();
    ASSERT_EQ(results().size(), 1);
    EXPECT_EQ(audioBitrate(results()[0]), 128000);
    EXPECT_GE(levelAbove(results()[0], 10000), levelAbove(bare128, 10000) - 0.5);
}

TEST_F(ConversionRun, SameNamesAndAwkwardNamesAllConvert) {
    const QStringList folders = {QStringLiteral("one"), QStringLiteral("two"),
                                 QStringLiteral("-\"q\" $HOME `id` ü\nline")};
    for (const QString& folder : folders) {
        QDir(sources).mkpath(folder);
        addFlac(folder + QStringLiteral("/song"));
    }
    addFlac(QStringLiteral("--help \"it's\" $(x).flac"));

    form.startConverting();

    EXPECT_TRUE(app.messages.shown.empty());
    EXPECT_EQ(resultRows(), QStringList({QStringLiteral("song.mp3"), QStringLiteral("song.mp3"),
                                         QStringLiteral("song.mp3"),
                                         QStringLiteral("--help \"it's\" $(x).mp3")}));
    EXPECT_EQ(QSet<QString>(results().begin(), results().end()).size(), 4);
}

TEST_F(ConversionRun, InputDuringARunNeitherRepeatsNorBreaksIt) {
    addFlac(QStringLiteral("a.flac"));
    addFlac(QStringLiteral("b.flac"));
    addFlac(QStringLiteral("c.flac"));
    // While the first file converts: click again, and remove the second row.
    QTimer::singleShot(0, [this] {
        form.startConverting();
        form.sourceList->removeRow(2);
    });
    form.startConverting();
    EXPECT_EQ(resultRows(), QStringList({QStringLiteral("a.mp3"), QStringLiteral("c.mp3")}));
    ASSERT_EQ(runFoldersIn(temp).size(), 1);
    EXPECT_EQ(testenv::entryNames(runFoldersIn(temp)[0]).size(), 2);

    // Clearing the list during a run ends it after the file in hand.
    form.resultsWindow().goBack();
    form.sourceList->addRow(sources + QStringLiteral("/a.flac"));
    form.sourceList->addRow(sources + QStringLiteral("/b.flac"));
    QTimer whileFfmpegRuns;
    QObject::connect(&whileFfmpegRuns, &QTimer::timeout, [&] {
        if (form.progressBar->caption().startsWith(QStringLiteral("Please wait.. "))) {
            form.sourceList->clearRows();
            whileFfmpegRuns.stop();
        }
    });
    whileFfmpegRuns.start(0);
    form.startConverting();
    EXPECT_EQ(resultRows(), QStringList{QStringLiteral("a.mp3")});
    EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(ConversionRun, ClosingTheMainWindowEndsTheRunAndItsFiles) {
    // An ffmpeg that writes its output at once and then takes its time.
    const QString pidFile = sources + QStringLiteral("/pid");
    writeScript(tools, QStringLiteral("ffmpeg"),
                QByteArray(kLastArgumentToOut) + "printf 'partial' > \"$out\"; echo $$ > '" +
                    QFile::encodeName(pidFile) + "'; exec sleep 30");
    addFlac(QStringLiteral("a.flac"));
    addFlac(QStringLiteral("b.flac"));
    // Close once the tool is running and has written.
    QTimer whenToolRuns;
    QObject::connect(&whenToolRuns, &QTimer::timeout, [&] {
        if (fileContent(pidFile).endsWith('\n')) {
            whenToolRuns.stop();
            QCloseEvent close;
            QCoreApplication::sendEvent(&form, &close);
        }
    });
    whenToolRuns.start(5);

    form.startConverting();

    EXPECT_TRUE(app.lifetime.ending());
    EXPECT_TRUE(leftIn(temp).isEmpty()) << leftIn(temp).join(u' ').toStdString();
    const pid_t pid = fileContent(pidFile).trimmed().toInt();
    ASSERT_GT(pid, 0);
    EXPECT_NE(::kill(pid, 0), 0) << "the running tool must be gone";
    EXPECT_FALSE(form.resultsWindow().isVisible());
    EXPECT_TRUE(app.messages.shown.empty());
    testenv::recoverFromProgramEnd();
}
