// Where a terminal run saves each source: folders kept below the output folder, the
// "(2)" rule inside each folder in source order, and what -u finds up to date.

#include "cli/target_plan.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The targets of the sources, planned one after another as a run plans them.
QList<cli::Target> planned(const QList<cli::Source>& sources, const QString& outputFolder) {
    // One planner serves the whole list because numbering depends on the names already planned; a
    // new planner per source would give every Song the bare name.
    cli::TargetPlanner planner(outputFolder);
    QList<cli::Target> targets;
    for (const cli::Source& source : sources)
        targets << planner.plan(source);
    return targets;
}

TEST(TargetPlan, FoldersKeptAndNamesNumberedPerFolderInSourceOrder) {
    // Each source is paired with the folder to keep below the output folder; an empty folder puts
    // its target directly in the output folder.
    const QList<cli::Source> sources = {
        {QStringLiteral("/lib/A/Album/01 - Intro.flac"), QStringLiteral("A/Album")},
        {QStringLiteral("/lib/B/Album/01 - Intro.flac"), QStringLiteral("B/Album")},
        {QStringLiteral("/x/Song.flac"), QString()},
        {QStringLiteral("/y/Song.flac"), QString()},
        {QStringLiteral("/z/Song.FLAC"), QString()},
    };
    const QList<cli::Target> targets = planned(sources, QStringLiteral("/out"));
    QStringList paths;
    for (const cli::Target& target : targets)
        paths << target.path();
    // Equal names in A/Album and B/Album stay plain because they are in different folders. The
    // three Songs share /out and become plain, (2) and (3) in source order, with Song.FLAC counted
    // as the same name despite the letter case of its suffix.
    EXPECT_EQ(
        paths,
        (QStringList{QStringLiteral("/out/A/Album/01 - Intro.mp3"),
                     QStringLiteral("/out/B/Album/01 - Intro.mp3"), QStringLiteral("/out/Song.mp3"),
                     QStringLiteral("/out/Song (2).mp3"), QStringLiteral("/out/Song (3).mp3")}));

    // "." parts are dropped. A name that climbs with "..", directly or after going down as in
    // A/../../x.flac, or an absolute name, gives no folder, so the file lands at the top.
    EXPECT_EQ(cli::folderOfListedName(QStringLiteral("./A/./B/x.flac")), QStringLiteral("A/B"));
    EXPECT_EQ(cli::folderOfListedName(QStringLiteral("x.flac")), QString());
    EXPECT_EQ(cli::folderOfListedName(QStringLiteral("../up/x.flac")), QString());
    EXPECT_EQ(cli::folderOfListedName(QStringLiteral("A/../../x.flac")), QString());
    EXPECT_EQ(cli::folderOfListedName(QStringLiteral("/abs/x.flac")), QString());
}

TEST(TargetPlan, UpToDateWhenTheTargetIsNotOlderThanItsSource) {
    const QString folder = testenv::freshFolder(QStringLiteral("plan"));
    // This writes a one-byte file, then sets its modification time `secondsAgo` seconds before
    // now.
    const auto touch = [&](const QString& name, qint64 secondsAgo) {
        const QString path = folder + QLatin1Char('/') + name;
        testenv::writeFile(path, "x");
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                         QFileDevice::FileModificationTime);
        return path;
    };
    // fresh.mp3 is newer than its source, so it is up to date. changed.flac is newer than its MP3,
    // so it is not. new.flac has no MP3 at all.
    const QString fresh = touch(QStringLiteral("fresh.flac"), 100);
    touch(QStringLiteral("fresh.mp3"), 50);
    const QString changed = touch(QStringLiteral("changed.flac"), 10);
    touch(QStringLiteral("changed.mp3"), 50);
    const QString fresh2 = touch(QStringLiteral("new.flac"), 10);

    // Planning into the sources' own folder puts each target beside its source, where the MP3
    // files were made.
    const QList<cli::Target> targets = planned({{fresh, {}}, {changed, {}}, {fresh2, {}}}, folder);
    EXPECT_TRUE(targets[0].upToDate);
    EXPECT_FALSE(targets[1].upToDate);
    EXPECT_FALSE(targets[2].upToDate);
}

} // namespace
