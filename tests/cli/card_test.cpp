// ondavell-convert onto a phone's card or a stick: albums are written in track order
// whatever -j is, a FAT stick that refuses to set modes still takes the files, and a
// card that fills up or goes away stops the run with every source counted once.

#include "cli/convert_program.h"
#include "cli/track_order.h"
#include "support/exfat_mount.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

using clitest::ConvertProgram;
using clitest::Outcome;

TEST(TrackOrder, EachFolderIsSavedInSourceOrderAndAFailedFileHoldsNothingUp) {
    QStringList saved;
    const auto save = [&saved](const char* name) {
        return [&saved, name] { saved << QLatin1String(name); };
    };
    cli::TrackOrder order(true);
    // Two files of A, two of B, a third of A after them.
    order.startBatch({QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B"),
                      QStringLiteral("B"), QStringLiteral("A")});
    order.ended(2, save("A2"));
    order.ended(5, save("A5"));
    order.ended(3, save("B3")); // the first of its folder: nothing to wait for
    EXPECT_EQ(saved, QStringList{QStringLiteral("B3")});
    EXPECT_EQ(order.held(), 2);
    order.ended(1, [] {}); // A1 failed: what it held up goes
    order.ended(4, save("B4"));
    EXPECT_EQ(saved, QStringList({QStringLiteral("B3"), QStringLiteral("A2"), QStringLiteral("A5"),
                                  QStringLiteral("B4")}));
    EXPECT_EQ(order.held(), 0);

    // Off a card, files go as they end.
    cli::TrackOrder asTheyEnd;
    asTheyEnd.startBatch({QStringLiteral("A"), QStringLiteral("A")});
    asTheyEnd.ended(2, save("second"));
    EXPECT_EQ(saved.last(), QStringLiteral("second"));
    EXPECT_EQ(asTheyEnd.held(), 0);
}

// The program beside a wrapper of the real ffmpeg that makes the first track wait until
// the last one is being converted: with two slots, the second slot must convert every
// other track meanwhile. The card is read again from the disk, as a car stereo reads it.
TEST_F(ConvertProgram, AlbumsLandOnACardInTrackOrderWhileEverySlotConverts) {
    testenv::ExfatMount card;
    if (!card.mounted())
        GTEST_SKIP() << "no exFAT file system could be mounted here ("
                     << card.reason().toStdString() << ")";
    const QString app = testenv::makeAppFolder();
    const QString program = app + QStringLiteral("/ondavell-convert");
    ASSERT_TRUE(QFile::copy(clitest::convertProgram(), program));
    // Held open here for reading and writing, the FIFO never blocks an opener.
    const QString gate = work + QStringLiteral("/gate");
    ASSERT_EQ(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
    const int held = ::open(QFile::encodeName(gate).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    QFile::remove(app + QStringLiteral("/ffmpeg"));
    testenv::writeFile(
        app + QStringLiteral("/ffmpeg"),
        QStringLiteral("#!/bin/sh\nfor word; do [ \"$last\" = -i ] && in=$word; last=$word; done\n"
                       "case $(readlink -f \"$in\") in\n"
                       "*/Album/01.flac) read _ < '%1' ;;\n*/Album/05.flac) echo > '%1' ;;\nesac\n"
                       "exec '%2' \"$@\"\n")
            .arg(gate, QStandardPaths::findExecutable(QStringLiteral("ffmpeg")))
            .toUtf8());
    QFile::setPermissions(app + QStringLiteral("/ffmpeg"), QFile::ReadOwner | QFile::ExeOwner);
    makeFlacs({QStringLiteral("lib/Album/01.flac"), QStringLiteral("lib/Album/02.flac"),
               QStringLiteral("lib/Album/03.flac"), QStringLiteral("lib/Album/04.flac"),
               QStringLiteral("lib/Album/05.flac"), QStringLiteral("lib/Other/01.flac")},
              0.3);

    const Outcome result =
        runProgram(program, {QStringLiteral("-r"), QStringLiteral("-j"), QStringLiteral("2"),
                             QStringLiteral("-o"), card.folder(), QStringLiteral("lib")});
    ::close(held);
    EXPECT_EQ(result.exitCode, 0) << result.shown();
    ASSERT_TRUE(card.remount()) << card.reason().toStdString();
    // ls -U: the order the card lists them in, which is the order they were made.
    const QString listed = QString::fromUtf8(testenv::runTool(
        QStringLiteral("ls"), {QStringLiteral("-U"), card.folder() + QStringLiteral("/Album")}));
    EXPECT_EQ(
        listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        QStringList({QStringLiteral("01.mp3"), QStringLiteral("02.mp3"), QStringLiteral("03.mp3"),
                     QStringLiteral("04.mp3"), QStringLiteral("05.mp3")}));
    EXPECT_TRUE(QFile::exists(card.folder() + QStringLiteral("/Other/01.mp3")));
}

// "A converted, B skipped, C failed, D not attempted" as numbers.
QList<int> counts(const Outcome& result) {
    static const QRegularExpression summary(
        QStringLiteral("^(\\d+) converted, (\\d+) skipped, (\\d+) failed, (\\d+) not attempted"));
    const QRegularExpressionMatch found =
        summary.match(result.errorLines.value(result.errorLines.size() - 1));
    if (!found.hasMatch())
        return {};
    return {found.captured(1).toInt(), found.captured(2).toInt(), found.captured(3).toInt(),
            found.captured(4).toInt()};
}

// One line says why the run stopped, and no file was tried after it.
void expectStoppedOnce(const Outcome& result, int sources) {
    EXPECT_EQ(result.exitCode, 1) << result.shown();
    EXPECT_EQ(result.errorLines
                  .filter(QStringLiteral("; stopped, the output folder takes no "
                                         "more files"))
                  .size(),
              1)
        << result.shown();
    EXPECT_TRUE(result.errorLines.filter(QStringLiteral("not saved")).isEmpty()) << result.shown();
    const QList<int> told = counts(result);
    ASSERT_EQ(told.size(), 4) << result.shown();
    EXPECT_EQ(told[0] + told[1] + told[2] + told[3], sources) << result.shown();
    EXPECT_EQ(told[2], 1) << result.shown();
    EXPECT_GT(told[3], 0) << result.shown();
}

TEST_F(ConvertProgram, DevicesThatSayNoGetTheFilesOrStopTheRunWithEverySourceCounted) {
    QStringList sources;
    for (int track = 1; track <= 10; ++track)
        sources << QStringLiteral("lib/%1.flac").arg(track, 2, 10, QLatin1Char('0'));
    makeFlacs(sources, 1.0);

    // The output goes away while the second file converts: the file after it is told
    // once, no other begins, and nothing of the run stays in the temporary folder.
    const auto goneMidRun = [&](const QString& output, const std::function<void()>& takeAway) {
        QProcess process;
        prepare(
            process, clitest::convertProgram(),
            QStringList{QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("-o"), output} +
                sources);
        QByteArray said;
        EXPECT_TRUE(testenv::waitUntil(
            [&] {
                said += process.readAllStandardError();
                return said.contains("[2/10]") || process.state() == QProcess::NotRunning;
            },
            60s));
        takeAway();
        EXPECT_TRUE(process.waitForFinished(60000));
        said += process.readAllStandardError();
        Outcome result;
        result.exitCode = process.exitCode();
        result.errorLines = QString::fromUtf8(said).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        expectStoppedOnce(result, 10);
        EXPECT_TRUE(testenv::entryNames(temp).isEmpty());
    };
    // Its folder renamed away.
    QDir(work).mkdir(QStringLiteral("out"));
    goneMidRun(QStringLiteral("out"), [&] {
        EXPECT_TRUE(QDir(work).rename(QStringLiteral("out"), QStringLiteral("gone")));
    });

    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small output folder or a FAT stick needs root";
    const auto mountSmall = [](const QString& folder, const QString& size) {
        QDir().mkpath(folder);
        return testenv::runTool(QStringLiteral("sh"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("mount -t tmpfs -o size=%1 tmpfs '%2' && echo ok")
                                     .arg(size, folder)})
                   .trimmed() == "ok";
    };
    // A card unmounted under the run, its mount point left behind: what is found there
    // is another device.
    const QString pulled = work + QStringLiteral("/pulled");
    ASSERT_TRUE(mountSmall(pulled, QStringLiteral("8m")));
    goneMidRun(pulled, [&] {
        testenv::runTool(QStringLiteral("umount"), {QStringLiteral("-l"), pulled});
    });

    // A full card: a folder of 64 KiB takes three of these files and its manifest.
    const QString full = work + QStringLiteral("/full");
    ASSERT_TRUE(mountSmall(full, QStringLiteral("64k")));
    const Outcome filled =
        run(QStringList{QStringLiteral("-j"), QStringLiteral("2"), QStringLiteral("-o"), full} +
            sources);
    testenv::runTool(QStringLiteral("umount"), {full});
    expectStoppedOnce(filled, 10);
    EXPECT_EQ(filled.errorLines.filter(QStringLiteral("No space left on device")).size(), 1);
    EXPECT_TRUE(testenv::entryNames(temp).isEmpty());

    // A FAT stick served by fusefat refuses to set modes and to extend a file (the
    // manifest's journal); it takes the FAT names too.
    const testenv::FusefatMount stick;
    if (!stick.mounted())
        GTEST_SKIP() << "no FAT stick could be mounted (" << stick.reason().toStdString() << ")";
    makeFlacs({QStringLiteral("fat/AC:DC/Song?.flac"), QStringLiteral("fat/AC:DC/Two.flac"),
               QStringLiteral("fat/AC:DC/Three.flac")},
              0.3);
    const QStringList onStickArguments = {QStringLiteral("-r"), QStringLiteral("-u"),
                                          QStringLiteral("-o"), stick.folder(),
                                          QStringLiteral("fat")};
    const Outcome onStick = run(onStickArguments);
    EXPECT_EQ(onStick.exitCode, 0) << onStick.shown();
    EXPECT_TRUE(QFile::exists(stick.folder() + QStringLiteral("/AC_DC/Song_.mp3")))
        << onStick.shown();
    // Every save was recorded: the next run finds all three up to date.
    const Outcome again = run(onStickArguments);
    EXPECT_EQ(again.exitCode, 0) << again.shown();
    EXPECT_EQ(again.errorLines.filter(QStringLiteral("0 converted, 3 skipped")).size(), 1)
        << again.shown();
}

} // namespace
