// The file dialog, the folder tree and the sample files, added through the source adder.
#include "shell/failure.h"
#include "shell/settings.h"
#include "shell/shared_busy_pointer.h"
#include "source_views.h"
#include "sources/paced_rows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

using sourceviews::Adder;

namespace {

const QString kFileTitle =
    QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files");
const QString kQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");

// A folder picker that breaks down instead of answering.
class FailingPicker : public fakes::Dialogs {
  public:
    QString browseForFolder(const QString&, const QString&) override {
        throw shell::Failure(QStringLiteral("Out of memory"));
    }
};

} // namespace

TEST(AddFilesByDialog, AddsNothingOnCancelAndOneRowForOneFile) {
    Adder main;
    main.adder.addFiles();
    EXPECT_TRUE(main.sink.rows.isEmpty());
    EXPECT_EQ(main.app.dialogs.titles, QStringList{kFileTitle});
    EXPECT_EQ(main.app.dialogs.filters, QStringList{"Flac Files (*.flac)"});

    // A single path is kept exactly, even a typed name of another kind.
    main.app.dialogs.fileAnswers = {{"/music/a.flac"}, {"/x//y.txt"}};
    main.adder.addFiles();
    main.adder.addFiles();
    EXPECT_EQ(main.sink.rows, (QStringList{"/music/a.flac", "/x//y.txt"}));
    EXPECT_TRUE(main.app.messages.shown.empty());
    EXPECT_TRUE(main.busy.changes.isEmpty());
}

TEST(AddFilesByDialog, AddsSeveralFilesInTheOrderPicked) {
    Adder main;
    main.app.dialogs.fileAnswers = {{"/music/c.flac", "/music/a.flac", "/other/b.flac"},
                                    {"/a.flac", "/b.flac"}};
    main.adder.addFiles();
    main.adder.addFiles();
    EXPECT_EQ(main.sink.rows, (QStringList{"/music/c.flac", "/music/a.flac", "/other/b.flac",
                                           "/a.flac", "/b.flac"}));
}

TEST(AddingStartFolder, BothDialogsStartWhereTheUserLastPickedFromAlsoInTheNextRun) {
    Adder main;
    const QString first = testenv::freshFolder(QStringLiteral("first"));
    const QString second = testenv::freshFolder(QStringLiteral("second"));
    // Nothing remembered: home; a cancel of either remembers nothing.
    main.adder.addFiles();
    main.addFolderTree();
    EXPECT_EQ(main.app.dialogs.fileDialogStarts, QStringList{QDir::homePath()});
    EXPECT_EQ(main.app.dialogs.folderPickerStarts, QStringList{QDir::homePath()});
    EXPECT_TRUE(main.app.settings.writes.isEmpty());

    // Files picked: the first one's folder; a folder picked: that folder itself.
    main.app.dialogs.fileAnswers = {{first + "/a.flac", second + "/b.flac"}};
    main.app.dialogs.folderAnswers = {second};
    main.adder.addFiles();
    main.addFolderTree();
    main.adder.addFiles();
    main.addFolderTree();
    EXPECT_EQ(main.app.dialogs.folderPickerStarts.mid(1), (QStringList{first, second}));
    EXPECT_EQ(main.app.dialogs.fileDialogStarts.mid(1), (QStringList{QDir::homePath(), second}));
    EXPECT_EQ(main.app.settings.writes, (QStringList{shell::kKeyLastSourceFolder + "=" + first,
                                                     shell::kKeyLastSourceFolder + "=" + second}));

    // The next run reads the same settings.
    Adder nextRun;
    nextRun.app.settings.values = main.app.settings.values;
    nextRun.adder.addFiles();
    nextRun.addFolderTree();
    EXPECT_EQ(nextRun.app.dialogs.fileDialogStarts, QStringList{second});
    EXPECT_EQ(nextRun.app.dialogs.folderPickerStarts, QStringList{second});
}

TEST(AddingStartFolder, AFolderThatVanishedOrIsNoFolderFallsBackToHome) {
    Adder main;
    const QString gone = testenv::freshFolder(QStringLiteral("gone"));
    main.app.dialogs.folderAnswers = {gone};
    main.addFolderTree();
    ASSERT_TRUE(QDir(gone).removeRecursively());
    main.adder.addFiles();

    const QString file = testenv::freshFolder() + QStringLiteral("/a.flac");
    testenv::writeFile(file, "x");
    main.app.settings.values[shell::kKeyLastSourceFolder] = file;
    main.addFolderTree();
    EXPECT_EQ(main.app.dialogs.fileDialogStarts, QStringList{QDir::homePath()});
    EXPECT_EQ(main.app.dialogs.folderPickerStarts,
              (QStringList{QDir::homePath(), QDir::homePath()}));
}

TEST(AddFolderTree, AddsFlacFilesFolderByFolderInLevelOrderWhileBusy) {
    Adder main;
    const QString root = testenv::freshFolder() + QStringLiteral("/A");
    scantree::make(root, {"a.flac", "b.FLAC", "c.mp3", "~x.flac", "x~.flac", ".h.flac", "B/b1.flac",
                          "C/c1.flac", "B/E/e1.flac", ".hid/no.flac", "q?/q.flac", "empty/"});
    main.app.dialogs.folderAnswers = {root};
    main.addFolderTree();

    EXPECT_EQ(main.app.dialogs.prompts, QStringList{"Please select folder to add:"});
    EXPECT_EQ(main.relativeRows(root),
              (QStringList{"/.h.flac", "/a.flac", "/b.FLAC", "/x~.flac", "/B/b1.flac", "/C/c1.flac",
                           "/q?/q.flac", "/B/E/e1.flac"}));
    EXPECT_EQ(main.busy.changes, (QStringList{"busy at 0", "idle at 8"}));
    EXPECT_TRUE(main.app.messages.shown.empty());

    // The same folder again lists its files again; a cancel changes nothing, not even
    // the pointer.
    main.app.dialogs.folderAnswers = {root};
    main.addFolderTree();
    main.addFolderTree();
    EXPECT_EQ(main.sink.rows.size(), 16);
    EXPECT_EQ(main.busy.changes,
              (QStringList{"busy at 0", "idle at 8", "busy at 8", "idle at 16"}));
}

TEST(AddFolderTree, ListsByNameInNaturalOrderAndOnlyFilesThatCanBeRead) {
    Adder main;
    const QString root = testenv::freshFolder() + QStringLiteral("/Album");
    scantree::make(root, {"93 d.flac", "71 c.flac", "05 a.flac", "Disc 10/1 x.flac",
                          "Disc 2/10 y.flac", "Disc 2/9 y.flac", scantree::kDecodedBadName});
    ASSERT_TRUE(scantree::makeSpecialEntries(root));
    ASSERT_TRUE(scantree::makeRaw(root, scantree::kBadName));
    ASSERT_TRUE(scantree::makeRaw(root, "disc\xff/"));
    ASSERT_TRUE(scantree::makeRaw(root, "disc\xff/lost.flac"));
    main.app.dialogs.folderAnswers = {root};
    main.addFolderTree();
    EXPECT_EQ(
        main.relativeRows(root),
        (QStringList{"/05 a.flac", "/71 c.flac", "/93 d.flac", "/" + scantree::kDecodedBadName,
                     "/Disc 2/9 y.flac", "/Disc 2/10 y.flac", "/Disc 10/1 x.flac"}));
    EXPECT_TRUE(main.app.messages.shown.empty());
}

TEST(AddFolderTree, AHiddenPickedFolderIsScannedAndLinkLoopsEndWithoutRepeats) {
    Adder main;
    const QString root = testenv::freshFolder() + QStringLiteral("/.picked");
    scantree::make(root, {"a.flac", "B/b.flac"});
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/B/loop")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/B"), root + QStringLiteral("/toB")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/x.flac")).constData(), 0600), 0);
    main.app.dialogs.folderAnswers = {root};
    main.addFolderTree();
    EXPECT_EQ(main.relativeRows(root), (QStringList{"/a.flac", "/B/b.flac"}));
}

TEST(AddFolderTree, AFailingListingIsReportedWithItsStepAndTheScanGoesOn) {
    Adder main;
    const QString root = testenv::freshFolder() + QStringLiteral("/A");
    scantree::make(root, {"a.flac", "B/b.flac", "B/E/e.flac", "C/c.flac"});
    main.app.dialogs.folderAnswers = {root};
    // C is collected before A's first row comes in, and listed after it.
    main.sink.afterEachRow = sourceviews::breakFolderAfterFirstRow(root + QStringLiteral("/C"));
    main.addFolderTree();

    ASSERT_EQ(main.app.messages.shown.size(), 1u);
    const fakes::ShownMessage& report = main.app.messages.shown.front();
    EXPECT_EQ(report.title, QStringLiteral("Application Error"));
    EXPECT_TRUE(report.text.contains(QStringLiteral("Form1.PushButton3_Click at line 114")))
        << report.text.toStdString();
    EXPECT_EQ(main.relativeRows(root), (QStringList{"/a.flac", "/B/b.flac", "/B/E/e.flac"}));
    EXPECT_EQ(main.busy.changes.last(), QStringLiteral("idle at 3"));
}

TEST(AddFolderTree, AFailingPickerIsReportedAtTheFirstStepAndAddsNothing) {
    FailingPicker picker;
    fakes::TestApp app;
    sourceviews::FakeRowSink sink;
    sourceviews::FakeBusyPointer busy(sink);
    platform::Platform withPicker{app.messages, picker,    app.shell,     app.settings,
                                  app.random,   app.clock, app.processes, app.notifications};
    sources::SourceAdder adder(withPicker, app.lifetime, app.context.appFolder, sink, busy);
    adder.addFolderTree();
    ASSERT_EQ(app.messages.shown.size(), 1u);
    EXPECT_TRUE(app.messages.shown.front().text.startsWith(QStringLiteral(
        "Out of memory\r\nin Ondavell11/7/2013.Form1.PushButton3_Click at line 100")));
    EXPECT_TRUE(sink.rows.isEmpty());
    EXPECT_TRUE(busy.changes.isEmpty());
}

TEST(AddFolderTree, EndingTheProgramStopsTheScanAndClearsTheBusyPointer) {
    Adder main;
    const QString root = testenv::freshFolder();
    scantree::make(root, {"a.flac", "b.flac", "B/c.flac"});
    main.app.dialogs.folderAnswers = {root};
    main.sink.afterEachRow = [&] { main.app.lifetime.endProgram(); };
    main.addFolderTree();
    testenv::recoverFromProgramEnd();
    // The folder being listed is finished; no further folder is.
    EXPECT_EQ(main.relativeRows(root), (QStringList{"/a.flac", "/b.flac"}));
    EXPECT_EQ(main.busy.changes, (QStringList{"busy at 0", "idle at 2"}));
}

// A long scan goes on beside the event loop: a 5 ms timer keeps firing, the rows keep
// the scan's order, and a second folder and a drop made meanwhile wait their turn.
TEST(AddFolderTree, ALongScanLeavesTheEventLoopAnsweringAndLaterAddsWaitTheirTurn) {
    Adder main;
    const QString root = testenv::freshFolder() + QStringLiteral("/Big");
    QStringList tree;
    QStringList expected;
    for (int artist = 0; artist < 60; ++artist)
        for (int track = 0; track < 10; ++track) {
            tree << QStringLiteral("Artist %1/Album/%2 Track.flac").arg(artist).arg(track);
            expected << root + QLatin1Char('/') + tree.last();
        }
    scantree::make(root, tree);
    const QString other = testenv::freshFolder() + QStringLiteral("/Other");
    scantree::make(other, {"o.flac"});
    const QString dropped = other + QStringLiteral("/dropped.wav");
    testenv::writeFile(dropped, "RIFF");
    expected << other + QStringLiteral("/o.flac") << dropped;

    // A list that takes its time with each row makes the scan last many turns of the
    // event loop; each turn may add only as many rows as fit in a short slice. Counted in
    // rows, not in milliseconds, so that a loaded machine cannot fail it.
    const auto slowRow = [] {
        QElapsedTimer row;
        row.start();
        while (row.nsecsElapsed() < 500'000) {
        }
    };
    main.sink.afterEachRow = slowRow;
    QEventLoop loop;
    main.adder.setAllAdded([&] { loop.quit(); });
    QTimer heartbeat;
    qsizetype rowsAtLastBeat = 0;
    qsizetype mostRowsInOneTurn = 0;
    int beats = 0;
    heartbeat.callOnTimeout([&] {
        mostRowsInOneTurn = std::max(mostRowsInOneTurn, main.sink.rows.size() - rowsAtLastBeat);
        rowsAtLastBeat = main.sink.rows.size();
        // What the user adds while the scan goes on.
        if (++beats == 3) {
            EXPECT_TRUE(main.adder.adding());
            main.app.dialogs.folderAnswers = {other};
            main.adder.addFolderTree();
            main.adder.addDropped({dropped});
        }
    });
    heartbeat.start(5);
    main.app.dialogs.folderAnswers = {root};
    main.adder.addFolderTree();
    EXPECT_TRUE(main.sink.rows.isEmpty()); // the click returns before the scan
    QTimer::singleShot(std::chrono::minutes(2), &loop, [&] { loop.exit(1); });
    ASSERT_EQ(loop.exec(), 0) << "the scan did not end";
    heartbeat.stop();

    // A slice of 10 ms takes about 20 rows of 0.5 ms, and a folder's rows come together.
    EXPECT_LT(mostRowsInOneTurn, 60);
    EXPECT_GE(beats, 3);
    EXPECT_EQ(main.sink.rows, expected);
    EXPECT_EQ(main.busy.changes, (QStringList{"busy at 0", "idle at 601"}));
    EXPECT_EQ(main.app.settings.values[shell::kKeyLastSourceFolder], other);
}

// The folder scan and a conversion run share the window's pointer: a scan that ends while
// the run goes on leaves it busy, and it turns back only once neither is busy.
TEST(AddFolderTree, AScanEndingWhileOtherBusyWorkGoesOnKeepsThePointerBusy) {
    fakes::TestApp app;
    sourceviews::FakeRowSink sink;
    sourceviews::FakeBusyPointer shown(sink);
    shell::SharedBusyPointer shared(shown);
    shell::SharedBusyPointer::User scanPointer(shared);
    shell::SharedBusyPointer::User runPointer(shared);
    sources::SourceAdder adder(app.context.platform, app.lifetime, {}, sink, scanPointer);
    const QString root = testenv::freshFolder();
    scantree::make(root, {"a.flac", "B/b.flac"});

    runPointer.setBusy(true);
    app.dialogs.folderAnswers = {root};
    adder.addFolderTree();
    ASSERT_TRUE(testenv::waitUntil([&] { return !adder.adding(); }));
    runPointer.setBusy(true); // the run's next file
    ASSERT_EQ(sink.rows.size(), 2);
    EXPECT_EQ(shown.changes, (QStringList{"busy at 0", "busy at 0", "busy at 2"}));
    runPointer.setBusy(false);
    EXPECT_EQ(shown.changes.last(), QStringLiteral("idle at 2"));

    // The other way round: the run ends during a scan, which keeps the pointer busy.
    shown.changes.clear();
    app.dialogs.folderAnswers = {root};
    adder.addFolderTree();
    runPointer.setBusy(true);
    runPointer.setBusy(false);
    EXPECT_EQ(shown.changes, (QStringList{"busy at 2", "busy at 2"}));
    ASSERT_TRUE(testenv::waitUntil([&] { return !adder.adding(); }));
    EXPECT_EQ(shown.changes.last(), QStringLiteral("idle at 4"));
}

// What scans find goes to a short list row by row, to a long one in batches of at least a
// quarter of its length (each costs the list a layout of all its rows), always in order.
TEST(PacedRows, AShortListTakesEachRowAtOnceALongOneInBatchesInOrder) {
    sourceviews::FakeRowSink sink;
    sources::PacedRows paced(sink);
    paced.append(QStringLiteral("first"));
    EXPECT_EQ(sink.rows, QStringList{"first"});
    while (sink.rowCount() < sources::PacedRows::kShortList)
        sink.appendRow(QStringLiteral("earlier"));

    const int quarter = sink.rowCount() / 4;
    QStringList found;
    for (int i = 0; i < quarter; ++i) {
        found << QStringLiteral("found %1").arg(i);
        paced.append(found.last());
        if (i == quarter - 2) {
            paced.handOnWhenDue();
            EXPECT_EQ(sink.rowCount(), sources::PacedRows::kShortList) << "not due yet";
        }
    }
    paced.handOnWhenDue();
    EXPECT_EQ(sink.rows.mid(sources::PacedRows::kShortList), found);
    paced.append(QStringLiteral("last"));
    paced.flush();
    EXPECT_EQ(sink.rows.last(), QStringLiteral("last"));
    EXPECT_EQ(sink.batches, (QList<int>{quarter, 1}));
}

TEST(SampleFiles, AddsEveryFileOfTheSampleFolderThenAsksAndOpensItOnYes) {
    const QString appFolder = testenv::makeAppFolder({.tools = false});
    const QString samples = appFolder + QStringLiteral("/Samples");
    scantree::make(samples, {"10 ten.flac", "2 two.mp3", "01 one.flac", "~x", "sub/four.flac"});
    ASSERT_TRUE(scantree::makeSpecialEntries(samples));
    Adder main(appFolder);
    main.app.messages.answers = {platform::MsgAnswer::Yes};
    main.adder.addSamples();

    EXPECT_EQ(main.sink.rows, (QStringList{samples + "/~x", samples + "/01 one.flac",
                                           samples + "/2 two.mp3", samples + "/10 ten.flac"}));
    ASSERT_EQ(main.app.messages.shown.size(), 1u);
    const fakes::ShownMessage& question = main.app.messages.shown.front();
    EXPECT_EQ(question.text, kQuestion);
    EXPECT_EQ(question.title, QStringLiteral("Ondavell"));
    EXPECT_EQ(question.icon, platform::MsgIcon::None);
    EXPECT_EQ(question.buttons, platform::MsgButtons::YesNo);
    ASSERT_EQ(main.app.shell.opened.size(), 1u);
    EXPECT_EQ(main.app.shell.opened.front(), QUrl::fromLocalFile(samples + QLatin1Char('/')));

    // A second click lists them again; No opens nothing.
    main.adder.addSamples();
    EXPECT_EQ(main.sink.rows.size(), 8);
    EXPECT_EQ(main.app.shell.opened.size(), 1u);
    EXPECT_TRUE(main.busy.changes.isEmpty());
}

TEST(SampleFiles, WithoutTheFolderStillAsksAndWithAFileInItsPlaceReportsStep100) {
    Adder main(testenv::makeAppFolder({.tools = false}));
    main.app.messages.answers = {platform::MsgAnswer::Yes};
    main.adder.addSamples();
    EXPECT_TRUE(main.sink.rows.isEmpty());
    ASSERT_EQ(main.app.messages.texts(), QStringList{kQuestion});
    EXPECT_EQ(main.app.shell.opened.size(), 1u);

    testenv::writeFile(main.app.context.appFolder + QStringLiteral("/Samples"), "a file");
    main.adder.addSamples();
    ASSERT_EQ(main.app.messages.shown.size(), 3u);
    EXPECT_TRUE(main.app.messages.shown.at(1).text.contains(
        QStringLiteral("Form1.PushButton5_Click at line 100")));
    EXPECT_EQ(main.app.messages.shown.at(2).text, kQuestion);
}
