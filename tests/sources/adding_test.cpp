// The file dialog, the folder button and the sample files of the main window.
#include "scan_tree.h"
#include "support/fake_platform.h"
#include "ui/main_window.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using scantree::relativeRows;
using scantree::rows;

namespace {

// The tests compare these texts word for word with what the fake dialogs and message boxes
// recorded.
const QString kFileTitle =
    QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files");
const QString kQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");

struct TestWindow {
    explicit TestWindow(QString appFolder = {}) : app(std::move(appFolder)), form(app.context) {}
    fakes::TestApp app;
    MainWindow form;
};

} // namespace

TEST(AddFilesByDialog, AddsNothingOnCancelAndOneRowForOneFile) {
    TestWindow main;
    // No file answers are queued, so the fake dialog acts as a cancel, yet the title and the FLAC
    // filter are still recorded.
    main.form.addFiles();
    EXPECT_EQ(main.form.sourceList->rowCount(), 0);
    EXPECT_EQ(main.app.dialogs.titles, QStringList{kFileTitle});
    EXPECT_EQ(main.app.dialogs.filters, QStringList{"Flac Files (*.flac)"});

    // A single path is kept exactly, even a typed name of another kind.
    main.app.dialogs.fileAnswers = {{"/music/a.flac"}, {"/x//y.txt"}};
    main.form.addFiles();
    main.form.addFiles();
    // The second path keeps its doubled slash and its non-FLAC extension: the dialog's answer is
    // listed without being normalised or filtered.
    EXPECT_EQ(rows(*main.form.sourceList), (QStringList{"/music/a.flac", "/x//y.txt"}));
    EXPECT_TRUE(main.app.messages.shown.empty());
}

TEST(AddFilesByDialog, AddsSeveralFilesInTheOrderPicked) {
    TestWindow main;
    // Rows follow the order within each answer, not name order, and each call appends after the
    // earlier rows.
    main.app.dialogs.fileAnswers = {{"/music/c.flac", "/music/a.flac", "/other/b.flac"},
                                    {"/a.flac", "/b.flac"}};
    main.form.addFiles();
    main.form.addFiles();
    EXPECT_EQ(rows(*main.form.sourceList), (QStringList{"/music/c.flac", "/music/a.flac",
                                                        "/other/b.flac", "/a.flac", "/b.flac"}));
}

TEST(AddFolderTree, AddsFlacFilesFolderByFolderInLevelOrderWithTheHourglass) {
    TestWindow main;
    const QString root = testenv::freshFolder() + QStringLiteral("/A");
    // "~x.flac" is left out but "x~.flac" is kept, so only a leading tilde excludes a file.
    // ".h.flac" is kept, ".hid/" is not entered, and "q?/" is entered.
    scantree::make(root, {"a.flac", "b.FLAC", "c.mp3", "~x.flac", "x~.flac", ".h.flac", "B/b1.flac",
                          "C/c1.flac", "B/E/e1.flac", ".hid/no.flac", "q?/q.flac", "empty/"});
    main.app.dialogs.folderAnswers = {root};
    int pointerSeen = -1;
    // Captures pointer().value() at each row insertion. The expected 11 during insertion and 0
    // afterwards show the pointer changes only for the length of the scan.
    QObject::connect(main.form.sourceList->model(), &QAbstractItemModel::rowsInserted,
                     [&] { pointerSeen = main.form.pointer().value(); });
    main.form.addFolder();

    EXPECT_EQ(main.app.dialogs.prompts, QStringList{"Please select folder to add:"});
    // The files of the picked folder come first, then each deeper level in turn, so the B/E file
    // ends the list; "empty/" adds nothing.
    EXPECT_EQ(relativeRows(*main.form.sourceList, root),
              (QStringList{"/.h.flac", "/a.flac", "/b.FLAC", "/x~.flac", "/B/b1.flac", "/C/c1.flac",
                           "/q?/q.flac", "/B/E/e1.flac"}));
    EXPECT_EQ(pointerSeen, 11);
    EXPECT_EQ(main.form.pointer().value(), 0);
    EXPECT_TRUE(main.app.messages.shown.empty());

    // The same folder again lists its files again; a cancel changes nothing.
    main.app.dialogs.folderAnswers = {root};
    main.form.addFolder();
    main.form.addFolder();
    // Eight rows from each scan make 16; repeats are not removed, and the cancelled third call
    // adds nothing.
    EXPECT_EQ(main.form.sourceList->rowCount(), 16);
}

TEST(AddFolderTree, ListsByNameInNaturalOrderAndOnlyFilesThatCanBeRead) {
    TestWindow main;
    const QString root = testenv::freshFolder() + QStringLiteral("/Album");
    scantree::make(root, {"93 d.flac", "71 c.flac", "05 a.flac", "Disc 10/1 x.flac",
                          "Disc 2/10 y.flac", "Disc 2/9 y.flac", scantree::kDecodedBadName});
    ASSERT_TRUE(scantree::makeSpecialEntries(root));
    // kBadName and the "disc\xff" folder have byte names that are not UTF-8. Neither they nor
    // lost.flac inside appear, while the real file named kDecodedBadName does.
    ASSERT_TRUE(scantree::makeRaw(root, scantree::kBadName));
    ASSERT_TRUE(scantree::makeRaw(root, "disc\xff/"));
    ASSERT_TRUE(scantree::makeRaw(root, "disc\xff/lost.flac"));
    main.app.dialogs.folderAnswers = {root};
    main.form.addFolder();
    // Numbers inside names compare by value, so "Disc 2" comes before "Disc 10" and "9 y" before
    // "10 y".
    EXPECT_EQ(
        relativeRows(*main.form.sourceList, root),
        (QStringList{"/05 a.flac", "/71 c.flac", "/93 d.flac", "/" + scantree::kDecodedBadName,
                     "/Disc 2/9 y.flac", "/Disc 2/10 y.flac", "/Disc 10/1 x.flac"}));
    EXPECT_TRUE(main.app.messages.shown.empty());
}

TEST(AddFolderTree, AHiddenPickedFolderIsScannedAndLinkLoopsEndWithoutRepeats) {
    TestWindow main;
    // The picked folder's own name starts with a dot, yet it is scanned.
    const QString root = testenv::freshFolder() + QStringLiteral("/.picked");
    scantree::make(root, {"a.flac", "B/b.flac"});
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/B/loop")));
    // B/loop leads back to the root and toB to B. Each folder is entered once, so b.flac is listed
    // once, and the FIFO x.flac is not listed.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/B"), root + QStringLiteral("/toB")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/x.flac")).constData(), 0600), 0);
    main.app.dialogs.folderAnswers = {root};
    main.form.addFolder();
    EXPECT_EQ(relativeRows(*main.form.sourceList, root), (QStringList{"/a.flac", "/B/b.flac"}));
}

TEST(AddFolderTree, AFailingListingIsReportedWithItsStepAndTheScanGoesOn) {
    TestWindow main;
    const QString root = testenv::freshFolder() + QStringLiteral("/A");
    scantree::make(root, {"a.flac", "B/b.flac", "B/E/e.flac", "C/c.flac"});
    main.app.dialogs.folderAnswers = {root};
    // C is collected before A's first row comes in, and listed after it.
    scantree::breakFolderAfterFirstRow(*main.form.sourceList, root + QStringLiteral("/C"));
    main.form.addFolder();

    // There is exactly one message: the failure is reported, and the other folders are still
    // listed.
    ASSERT_EQ(main.app.messages.shown.size(), 1u);
    const fakes::ShownMessage& report = main.app.messages.shown.front();
    EXPECT_EQ(report.title, QStringLiteral("Application Error"));
    // The report names the handler and the step at which the folder listing failed.
    EXPECT_TRUE(report.text.contains(QStringLiteral("Form1.PushButton3_Click at line 114")))
        << report.text.toStdString();
    EXPECT_EQ(relativeRows(*main.form.sourceList, root),
              (QStringList{"/a.flac", "/B/b.flac", "/B/E/e.flac"}));
    // The pointer is restored even though a failure came in the middle of the scan.
    EXPECT_EQ(main.form.pointer().value(), 0);
}

TEST(SampleFiles, AddsEveryFileOfTheSampleFolderThenAsksAndOpensItOnYes) {
    const QString appFolder = testenv::makeAppFolder({.tools = false});
    const QString samples = appFolder + QStringLiteral("/Samples");
    // Every file kind is taken, "sub" is not entered, and "~x" is kept and comes first, so a
    // leading tilde does not exclude a sample file.
    scantree::make(samples, {"10 ten.flac", "2 two.mp3", "01 one.flac", "~x", "sub/four.flac"});
    ASSERT_TRUE(scantree::makeSpecialEntries(samples));
    TestWindow main(appFolder);
    // The queued Yes makes the fake shell open the Samples folder, with a trailing slash added.
    main.app.messages.answers = {platform::MsgAnswer::Yes};
    main.form.addSamples();

    EXPECT_EQ(rows(*main.form.sourceList),
              (QStringList{samples + "/~x", samples + "/01 one.flac", samples + "/2 two.mp3",
                           samples + "/10 ten.flac"}));
    ASSERT_EQ(main.app.messages.shown.size(), 1u);
    const fakes::ShownMessage& question = main.app.messages.shown.front();
    EXPECT_EQ(question.text, kQuestion);
    EXPECT_EQ(question.title, QStringLiteral("Ondavell"));
    EXPECT_EQ(question.icon, platform::MsgIcon::None);
    EXPECT_EQ(question.buttons, platform::MsgButtons::YesNo);
    ASSERT_EQ(main.app.shell.opened.size(), 1u);
    EXPECT_EQ(main.app.shell.opened.front(), QUrl::fromLocalFile(samples + QLatin1Char('/')));

    // A second click lists them again; No opens nothing.
    main.form.addSamples();
    // The second click adds four more rows, making 8. No Yes is queued this time, so opened stays
    // at 1.
    EXPECT_EQ(main.form.sourceList->rowCount(), 8);
    EXPECT_EQ(main.app.shell.opened.size(), 1u);
}

TEST(SampleFiles, WithoutTheFolderStillAsksAndWithAFileInItsPlaceReportsStep100) {
    TestWindow main(testenv::makeAppFolder({.tools = false}));
    main.app.messages.answers = {platform::MsgAnswer::Yes};
    main.form.addSamples();
    // Without a Samples folder nothing is listed and no error is shown, but the question is still
    // asked and Yes still opens the path.
    EXPECT_EQ(main.form.sourceList->rowCount(), 0);
    ASSERT_EQ(main.app.messages.texts(), QStringList{kQuestion});
    EXPECT_EQ(main.app.shell.opened.size(), 1u);

    // A plain file where the folder should be makes the listing fail. The error message comes
    // before the question, which is still asked afterwards, giving three messages in all.
    testenv::writeFile(main.app.context.appFolder + QStringLiteral("/Samples"), "a file");
    main.form.addSamples();
    ASSERT_EQ(main.app.messages.shown.size(), 3u);
    EXPECT_TRUE(main.app.messages.shown.at(1).text.contains(
        QStringLiteral("Form1.PushButton5_Click at line 100")));
    EXPECT_EQ(main.app.messages.shown.at(2).text, kQuestion);
}
