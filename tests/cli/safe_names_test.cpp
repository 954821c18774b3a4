// ondavell-convert saving onto a file system of the Windows family (a phone's card): the
// names are made to fit before anything converts, with --safe-names anywhere and by
// themselves on a real exFAT file system.

#include "cli/convert_program.h"
#include "support/exfat_mount.h"
#include "support/test_env.h"

#include <QDir>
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
    // Which names change how is the name rule's own test; here: that a save applies it to
    // every folder and file it makes, and numbers names that differ only in letter case.
    makeFlacs({QStringLiteral("lib/AC:DC/Back? In Black./01 \"Hells\" Bells*.flac"),
               QStringLiteral("lib/x/Song.flac"), QStringLiteral("lib/x/song.flac")},
              0.5);
    // The manifest beside the targets keeps its name on any file system.
    const QStringList expected = {
        QStringLiteral(".ondavell-manifest"),
        QStringLiteral("ac_dc"),
        QStringLiteral("ac_dc/back_ in black"),
        QStringLiteral("ac_dc/back_ in black/01 _hells_ bells_.mp3"),
        QStringLiteral("x"),
        QStringLiteral("x/song (2).mp3"),
        QStringLiteral("x/song.mp3"),
    };
    QDir(work).mkdir(QStringLiteral("safe"));
    const Outcome safe = run({QStringLiteral("--safe-names"), QStringLiteral("-r"),
                              QStringLiteral("-o"), QStringLiteral("safe"), QStringLiteral("lib")});
    EXPECT_EQ(safe.exitCode, 0) << safe.shown();
    EXPECT_EQ(treeOf(work + QStringLiteral("/safe")), expected);

    const testenv::ExfatMount card;
    if (!card.mounted())
        GTEST_SKIP() << "no exFAT file system could be mounted here ("
                     << card.reason().toStdString() << "); only --safe-names was tried";
    const Outcome onCard =
        run({QStringLiteral("-r"), QStringLiteral("-o"), card.folder(), QStringLiteral("lib")});
    EXPECT_EQ(onCard.exitCode, 0) << onCard.shown();
    EXPECT_TRUE(
        onCard.errorLines.last().startsWith(QStringLiteral("3 converted, 0 skipped, 0 failed")))
        << onCard.shown();
    EXPECT_EQ(treeOf(card.folder()), expected);
}

} // namespace
