// The part file a save writes: one whose writer was killed mid-save (kill -9) goes at the
// next save into its folder; one whose writer still writes stays.

#include "results/file_copy.h"
#include "results/part_files.h"
#include "support/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(PartFiles, APartFileOfAWriterKilledMidSaveGoesAtTheNextSaveAndALiveOneStays) {
    const QString folder = testenv::freshFolder(QStringLiteral("parts"));
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(descriptor, 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // Half way through a save, then killed.
        const results::PartFile part(descriptor);
        (void)!::write(part.handle(), "half", 4);
        (void)!::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ::kill(writer, SIGKILL);
    ASSERT_EQ(::waitpid(writer, nullptr, 0), writer);
    ::close(ready[0]);
    ::close(ready[1]);
    const results::PartFile stillWriting(descriptor);
    ASSERT_EQ(testenv::entryNames(folder).filter(QStringLiteral(".part")).size(), 2);

    const QString source = testenv::freshFolder() + QStringLiteral("/converted.mp3");
    testenv::writeFile(source, "whole");
    results::copyFileReplacing(source, folder + QStringLiteral("/song.mp3"));

    const QStringList left = testenv::entryNames(folder);
    EXPECT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(left.contains(QStringLiteral("song.mp3")));
    EXPECT_EQ(left.filter(QStringLiteral(".ondavell-%1-").arg(::getpid())).size(), 1);
    ::close(descriptor);
}

} // namespace
