/*
 * Checks the per-run folders made under a temporary folder: their name and private mode, removal
 * of only this process's own, and the sweep of folders left by programs no longer running. Helpers
 * build names from a process number and suffix, fill folders with a file and a link to an outside
 * file that must survive every removal, back-date a folder and find an ended process's number.
 */
#include "convert/run_folder.h"
#include "convert_fixtures.h"
#include "shell/failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace convertfixtures;

namespace {

QString runFolderName(qint64 pid, const char* suffix = "AbC123") {
    return QStringLiteral("ondavell-run-%1-%2").arg(pid).arg(QLatin1String(suffix));
}

// A folder with a file and a link to a file outside, which must outlive the folder.
QString makeFolderWithContent(const QString& path, const QString& outsideFile) {
    QDir().mkpath(path + QStringLiteral("/inner"));
    testenv::writeFile(path + QStringLiteral("/vantro11111111.mp3"), "audio");
    QFile::link(outsideFile, path + QStringLiteral("/inner/link"));
    return path;
}

// Sets both access and modification times to now minus secondsAgo on the entry itself, not on what
// a link points at.
void setLastChange(const QString& path, qint64 secondsAgo) {
    struct timespec times[2] = {};
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// The number of a process that has ended and been reaped.
qint64 endedProcessId() {
    // waitForFinished reaps true, so the number is of a process already gone; 0 means it never
    // started and callers assert against it.
    QProcess process;
    process.start(QStringLiteral("true"), {});
    if (!process.waitForStarted())
        return 0;
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

} // namespace

TEST(RunFolder, IsMadePrivateUnderANameThatIdentifiesUs) {
    const QString temp = testenv::freshFolder(QStringLiteral("temp"));
    const QString folder = convert::makeRunFolder(temp);
    EXPECT_EQ(runFoldersIn(temp), QStringList{folder});
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    // The 07777 mask includes setuid, setgid and sticky bits, so the mode must be exactly owner
    // read, write and search.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_NE(convert::makeRunFolder(temp), folder);

    try {
        convert::makeRunFolder(temp + QStringLiteral("/missing"));
        ADD_FAILURE() << "a run folder in a missing folder";
    } catch (const shell::Failure& failure) {
        EXPECT_EQ(failure.description(), QStringLiteral("Path not found"));
    }

    convert::removeOwnRunFolders(temp);
    EXPECT_TRUE(testenv::entryNames(temp).isEmpty());
}

TEST(RunFolder, DiscardingRemovesOnlyThisProcessesOwnRunFolders) {
    const QString temp = testenv::freshFolder(QStringLiteral("temp"));
    const QString outside = testenv::freshFolder() + QStringLiteral("/outside");
    testenv::writeFile(outside, "keep me");
    const QString ours = makeFolderWithContent(convert::makeRunFolder(temp), outside);
    const QString parents =
        makeFolderWithContent(temp + QLatin1Char('/') + runFolderName(::getppid()), outside);
    const QString plain = makeFolderWithContent(temp + QStringLiteral("/plain"), outside);

    // The parent's number gives a name of our form that is not ours, and plain is not of our form,
    // so both stay; removing ours must not follow its link outside.
    convert::removeRunFolder(parents);
    convert::removeRunFolder(plain);
    convert::removeRunFolder(ours);

    EXPECT_EQ(testenv::entryNames(temp),
              QStringList({runFolderName(::getppid()), QStringLiteral("plain")}));
    EXPECT_EQ(fileContent(outside), QByteArray("keep me"));
}

TEST(StaleRunFolders, OnlyThoseOfProgramsNoLongerRunningAreRemoved) {
    const QString temp = testenv::freshFolder(QStringLiteral("temp"));
    const QString outside = testenv::freshFolder() + QStringLiteral("/outside");
    testenv::writeFile(outside, "keep me");
    const auto at = [&](const QString& name) { return temp + QLatin1Char('/') + name; };

    QProcess running;
    running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted());
    const qint64 live = running.processId();
    const qint64 ended = endedProcessId();
    ASSERT_GT(ended, 0);

    // Gone: its program ended; this process's own number (nothing of ours exists yet at
    // start-up); a live number whose process started after the folder last changed.
    makeFolderWithContent(at(runFolderName(ended)), outside);
    makeFolderWithContent(at(runFolderName(QCoreApplication::applicationPid())), outside);
    makeFolderWithContent(at(runFolderName(live, "reused")), outside);
    // An hour back makes the folder's last change older than the live sleep process, so its number
    // counts as reused.
    setLastChange(at(runFolderName(live, "reused")), 3600);
    // Kept: in use by a running copy; not of our name; a link; a file.
    makeFolderWithContent(at(runFolderName(live)), outside);
    // The short suffix has five letters against six elsewhere, so that name is not of our form;
    // the link and the file named like ours stay because they are not folders.
    const QStringList kept = {
        runFolderName(live), QStringLiteral("ondavell-run-%1-short").arg(ended),
        runFolderName(ended, "linkss"), runFolderName(ended, "filess"), QStringLiteral("other")};
    QDir().mkpath(at(kept[1]));
    QDir().mkpath(at(QStringLiteral("other")));
    QFile::link(at(QStringLiteral("other")), at(kept[2]));
    testenv::writeFile(at(QStringLiteral("other/inside")), "inside");
    testenv::writeFile(at(kept[3]), "a file");

    EXPECT_EQ(convert::removeStaleRunFolders(temp), 3);

    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(testenv::entryNames(temp), expected);
    // other keeps its file, so the link named like ours was not followed.
    EXPECT_EQ(testenv::entryNames(at(QStringLiteral("other"))), QStringList{"inside"});
    EXPECT_EQ(fileContent(outside), QByteArray("keep me"));

    // A folder of ours by name that another user owns is not ours to remove.
    if (::geteuid() == 0) {
        const QString foreign = makeFolderWithContent(at(runFolderName(ended, "foreig")), outside);
        // Only root can hand the folder to another user id, so this part is skipped otherwise.
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        EXPECT_EQ(convert::removeStaleRunFolders(temp), 0);
        EXPECT_TRUE(QFileInfo(foreign).isDir());
    }
    running.kill();
    running.waitForFinished();
}
