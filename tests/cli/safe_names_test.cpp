// ondavell-convert saving onto a file system of the Windows family (a phone's card): the
// names are made to fit before anything converts, with --safe-names anywhere and by
// themselves on a real exFAT file system.

#include "cli/convert_program.h"
#include "support/exfat_mount.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using clitest::ConvertProgram;
using clitest::Outcome;

// Every file and folder below `folder`, as paths below it, sorted; letter case ignored
// where a file system ignores it.
QStringList treeOf(const QString& folder) {
    QStringList paths;
    const QString listed = QString::fromUtf8(testenv::runTool(
        QStringLiteral("find"), {folder, QStringLiteral("-mindepth"), QStringLiteral("1"),
                                 QStringLiteral("-printf"), QStringLiteral("%P\\n")}));
    for (const QString& path : listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        paths << path.toCaseFolded();
    paths.sort();
    return paths;
}

TEST_F(ConvertProgram, NamesAreMadeToFitAWindowsFileSystemWithSafeNamesAndOnAnExfatCard) {
    const QStringList sources = {
        QStringLiteral("lib/AC:DC/Back? In Black./01 \"Hells\" Bells*.flac"),
        QStringLiteral("lib/AC:DC/CON.flac"),
        QStringLiteral("lib/AC:DC/tab\there|pipe.flac"),
        QStringLiteral("lib/x/Song.flac"),
        QStringLiteral("lib/x/song.flac"),
    };
    for (const QString& source : sources) {
        QDir(work).mkpath(QFileInfo(work + QLatin1Char('/') + source).path());
        ASSERT_TRUE(testenv::makeFlac(work + QLatin1Char('/') + source, 0.5));
    }
    // The manifest beside the targets keeps its name on any file system.
    const QStringList expected = {
        QStringLiteral(".ondavell-manifest"),
        QStringLiteral("ac_dc"),
        QStringLiteral("ac_dc/back_ in black"),
        QStringLiteral("ac_dc/back_ in black/01 _hells_ bells_.mp3"),
        QStringLiteral("ac_dc/con_.mp3"),
        QStringLiteral("ac_dc/tab_here_pipe.mp3"),
        QStringLiteral("x"),
        QStringLiteral("x/song (2).mp3"),
        QStringLiteral("x/song.mp3"),
    };
    QDir(work).mkdir(QStringLiteral("safe"));
    const Outcome safe = run({QStringLiteral("--safe-names"), QStringLiteral("-r"),
                              QStringLiteral("-o"), QStringLiteral("safe"), QStringLiteral("lib")});
    EXPECT_EQ(safe.exitCode, 0) << safe.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(treeOf(work + QStringLiteral("/safe")), expected);
    // Both "song" files were kept: they are two names here, one on a card.
    EXPECT_EQ(testenv::fileNames(work + QStringLiteral("/safe/x")).size(), 2);

    const testenv::ExfatMount card;
    if (!card.mounted())
        GTEST_SKIP() << "no exFAT file system could be mounted here ("
                     << card.reason().toStdString() << "); only --safe-names was tried";
    const Outcome onCard =
        run({QStringLiteral("-r"), QStringLiteral("-o"), card.folder(), QStringLiteral("lib")});
    EXPECT_EQ(onCard.exitCode, 0) << onCard.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        onCard.errorLines.last().startsWith(QStringLiteral("5 converted, 0 skipped, 0 failed")))
        << onCard.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(treeOf(card.folder()), expected);
}

} // namespace
