// The converted files as the results hold them, and discarding them.
#include "results/converted_files.h"
#include "shell/path_helpers.h"
#include "support/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Writes vantro1.mp3, vantro2.mp3 and so on into a fresh run folder, each holding its display
// name; the number is files.size()+1 at the time, so names are 1-based and distinct.
shell::ConvertedBatch batchOf(const QStringList& displayNames) {
    shell::ConvertedBatch batch{testenv::freshFolder(QStringLiteral("run")), {}};
    for (const QString& name : displayNames) {
        const QString path =
            batch.runFolder + QStringLiteral("/vantro%1.mp3").arg(batch.files.size() + 1);
        testenv::writeFile(path, name.toUtf8());
        batch.files << shell::ConvertedFile{name, path, {}};
    }
    return batch;
}

} // namespace

// take replaces the rows instead of appending: two files then one leave a count of 1, and an index
// past the end, even 0 on an empty list, gives an empty path.
TEST(ConvertedFiles, ARunsFilesReplaceTheLastRunsRowByRow) {
    results::ConvertedFiles files([](const QString&) {});
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(files.path(0), QString());
    files.take(batchOf({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
    const shell::ConvertedBatch next = batchOf({QStringLiteral("c.mp3")});
    files.take(next);
    EXPECT_EQ(files.count(), 1);
    EXPECT_EQ(files.displayNames(), QStringList{QStringLiteral("c.mp3")});
    EXPECT_EQ(files.displayName(0), QStringLiteral("c.mp3"));
    EXPECT_EQ(files.path(0), next.files[0].path);
    EXPECT_EQ(files.path(1), QString());
}

// The callback sees only the foreign file left, so the converted files are deleted before the run
// folder is handed over, and a file already gone does not stop the rest.
TEST(ConvertedFiles, DiscardDeletesWhatIsLeftPassesOverWhatIsGoneAndThenTheRunFolder) {
    QStringList removedFolders;
    QStringList filesLeftAtRemoval;
    results::ConvertedFiles files([&](const QString& folder) {
        removedFolders << folder;
        filesLeftAtRemoval = testenv::fileNames(folder);
    });
    const shell::ConvertedBatch batch =
        batchOf({QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")});
    testenv::writeFile(batch.runFolder + QStringLiteral("/not ours.txt"), "x");
    files.take(batch);
    QFile::remove(batch.files[1].path); // someone else removed it

    files.discard();
    for (const shell::ConvertedFile& file : batch.files)
        EXPECT_FALSE(shell::fileExists(file.path)) << qPrintable(file.path);
    EXPECT_EQ(removedFolders, QStringList{batch.runFolder});
    EXPECT_EQ(filesLeftAtRemoval, QStringList{QStringLiteral("not ours.txt")});
    // The rows stay for the window until the next run; discarding again does no harm.
    EXPECT_EQ(files.count(), 3);
    files.discard();
    EXPECT_EQ(removedFolders.size(), 2);
}

// With an empty runFolder the files are still deleted but the folder callback is never called.
TEST(ConvertedFiles, FilesWithoutARunFolderLeaveEveryFolderAlone) {
    bool removedAny = false;
    results::ConvertedFiles files([&](const QString&) { removedAny = true; });
    shell::ConvertedBatch batch = batchOf({QStringLiteral("a.mp3")});
    batch.runFolder.clear();
    files.take(batch);
    files.discard();
    EXPECT_FALSE(shell::fileExists(batch.files[0].path));
    EXPECT_FALSE(removedAny);
}
