// Files and folders dropped on the source list.
#include "shell/failure.h"
#include "shell/named_paths.h"
#include "source_views.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using scantree::rows;
using sourceviews::Adder;

namespace {

// Wraps local paths as file URLs in a QMimeData, the form a file manager's drag carries. The
// caller owns the result and must keep it alive while events point to it.
std::unique_ptr<QMimeData> fileList(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// Builds the full main window so that real Qt drag events reach the list; the other tests use the
// Adder fixture instead.
struct TestWindow {
    TestWindow() : form(app.context) {}
    fakes::TestApp app;
    MainWindow form;
};

// Whether the list's viewport takes a drag of `data` as a real drag would offer it.
bool acceptsDrag(ui::SourceListView& list, const QMimeData& data) {
    // Both the enter and the move event must be accepted, because a view can accept the enter and
    // still refuse the move at a given point. Sending both at the centre shows what a drop there
    // would get.
    const QPoint middle = list.viewport()->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QDragMoveEvent move(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    return enter.isAccepted() && move.isAccepted();
}

} // namespace

TEST(DropOnSourceList, AddsFilesAsTheyAreAndFolderTreesInTheOrderOfTheDrop) {
    Adder main;
    const QString root = testenv::freshFolder();
    scantree::make(root, {"a.flac", "b.mp3", "c.txt", "A/a1.flac", "A/~tmp.flac", "A/notes.txt",
                          "A/sub/deep.wav", "A/.hidden/no.flac", "B/b1.flac"});
    // Dropped entries are handled in the given order. A file is added as it is, whatever its
    // extension, and a folder is replaced by the files of its tree.
    main.addDropped({root + "/c.txt", root + "/A", root + "/a.flac", root + "/B", root + "/b.mp3"});

    // Inside a dropped folder every file kind is kept (notes.txt, deep.wav), but ~tmp.flac and the
    // .hidden folder are left out.
    EXPECT_EQ(main.relativeRows(root),
              (QStringList{"/c.txt", "/A/a1.flac", "/A/notes.txt", "/A/sub/deep.wav", "/a.flac",
                           "/B/b1.flac", "/b.mp3"}));
    EXPECT_TRUE(main.app.messages.shown.empty());

    // The same file in a second drop is listed again.
    main.addDropped({root + "/a.flac"});
    // Seven rows plus the repeated a.flac make 8; a drop does not remove repeats.
    EXPECT_EQ(main.sink.rows.size(), 8);
}

TEST(DropOnSourceList, ListsADroppedTreeByNameAndOnlyFilesThatCanBeRead) {
    Adder main;
    const QString root = testenv::freshFolder();
    scantree::make(root, {"D/Track 10.wav", "D/track 2.flac", "D/what?/1.flac", "D/B/x.txt",
                          "D/" + scantree::kDecodedBadName, "z.flac"});
    ASSERT_TRUE(scantree::makeSpecialEntries(root + "/D"));
    ASSERT_TRUE(scantree::makeRaw(root + "/D", scantree::kBadName));
    ASSERT_TRUE(scantree::makeRaw(root + "/D", "sub\xff/"));
    ASSERT_TRUE(scantree::makeRaw(root + "/D", "sub\xff/lost.flac"));
    // zero.flac links to a device, not a file, so it is skipped even though its name fits.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), root + "/zero.flac"));
    // The dropped items keep their order; the tree within one comes by name.
    main.addDropped({root + "/z.flac", root + "/zero.flac", root + "/D"});
    // Inside D, "track 2" comes before "Track 10" because case is ignored and numbers compare by
    // value. D's own files come before those of B and "what?", and the raw non-UTF-8 name is
    // absent.
    EXPECT_EQ(main.relativeRows(root),
              (QStringList{"/z.flac", "/D/" + scantree::kDecodedBadName, "/D/track 2.flac",
                           "/D/Track 10.wav", "/D/B/x.txt", "/D/what?/1.flac"}));
    EXPECT_TRUE(main.app.messages.shown.empty());
}

TEST(DropOnSourceList, AddsAHiddenFolderAsOneRowAndSkipsWhatCannotBeRead) {
    Adder main;
    const QString root = testenv::freshFolder();
    scantree::make(root, {".hidden/a.flac", "keep.flac"});
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/pipe.flac")).constData(), 0600),
              0);
    ASSERT_TRUE(QFile::link(root + "/gone", root + "/dangling.flac"));
    // A dropped hidden folder is added as one row with its own path, not scanned. The missing,
    // FIFO and dangling paths are dropped without any message.
    main.addDropped({root + "/.hidden", root + "/vanished.flac", root + "/pipe.flac",
                     root + "/dangling.flac", root + "/keep.flac"});
    EXPECT_EQ(main.relativeRows(root), (QStringList{"/.hidden", "/keep.flac"}));
    EXPECT_TRUE(main.app.messages.shown.empty());
}

TEST(DropOnSourceList, SkipsAFolderWhoseListingFailsAndGoesOn) {
    Adder main;
    const QString root = testenv::freshFolder();
    scantree::make(root, {"A/a.flac", "A/B/b.flac", "A/C/c.flac", "z.flac"});
    // A/B is made to fail its listing after the first row, so b.flac is lost. A/C and the later
    // z.flac are still added, and unlike the folder button no message is shown.
    main.sink.afterEachRow = sourceviews::breakFolderAfterFirstRow(root + QStringLiteral("/A/B"));
    main.addDropped({root + "/A", root + "/z.flac"});
    EXPECT_EQ(main.relativeRows(root), (QStringList{"/A/a.flac", "/A/C/c.flac", "/z.flac"}));
    EXPECT_TRUE(main.app.messages.shown.empty());
}

TEST(DropOnSourceList, AFailureEndsTheDropWithOnePlainMessage) {
    Adder main;
    const QString root = testenv::freshFolder();
    scantree::make(root, {"a.flac", "b.flac"});
    // Every row insertion throws, so a.flac is added and then the whole drop ends before b.flac.
    // The one message joins a fixed sentence and the failure text with CR LF.
    main.sink.afterEachRow = [] { throw shell::Failure(QStringLiteral("Out of memory")); };
    main.addDropped({root + "/a.flac", root + "/b.flac"});
    EXPECT_EQ(main.relativeRows(root), QStringList{"/a.flac"});
    ASSERT_EQ(main.app.messages.shown.size(), 1u);
    EXPECT_EQ(main.app.messages.shown.front().title, QStringLiteral("Ondavell"));
    EXPECT_EQ(main.app.messages.shown.front().text,
              QStringLiteral("Ondavell could not finish the last action and skipped it.\r\n"
                             "Out of memory"));
}

TEST(DropOnSourceList, EndingTheProgramStopsTheDrop) {
    Adder main;
    const QString root = testenv::freshFolder();
    scantree::make(root, {"A/a.flac", "A/b.flac", "A/B/c.flac", "z.flac"});
    // The program is ended from the row hook. A's own rows still arrive, but nothing after them:
    // not A/B's file and not z.flac.
    main.sink.afterEachRow = [&] { main.app.lifetime.endProgram(); };
    main.addDropped({root + "/A", root + "/z.flac"});
    testenv::recoverFromProgramEnd();
    EXPECT_EQ(main.relativeRows(root), (QStringList{"/A/a.flac", "/A/b.flac"}));
}

TEST(DropOnSourceList, RefusesDataWithoutAFileListAndTakesARealDropOfFiles) {
    TestWindow main;
    main.form.sourceList->resize(400, 300);
    const QString root = testenv::freshFolder();
    scantree::make(root, {"x.flac", "y.flac"});

    QMimeData text;
    text.setText(QStringLiteral("just words"));
    // Plain text and a non-file URL are both refused while dragging.
    EXPECT_FALSE(acceptsDrag(*main.form.sourceList, text));
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/a.flac"))});
    EXPECT_FALSE(acceptsDrag(*main.form.sourceList, web));
    QDropEvent refused(QPointF(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main.form.sourceList->viewport(), &refused);
    // processEvents runs any queued work, so a count of 0 shows that the refused drop scheduled
    // nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(main.form.sourceList->rowCount(), 0);

    const auto files = fileList({root + "/y.flac", root + "/x.flac"});
    EXPECT_TRUE(acceptsDrag(*main.form.sourceList, *files));
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main.form.sourceList->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The rows come once the drop event has returned to the drag source.
    EXPECT_EQ(main.form.sourceList->rowCount(), 0);
    // waitUntil runs events until the rows appear. They keep the drop's order, y before x, not
    // name order.
    EXPECT_TRUE(testenv::waitUntil([&] { return main.form.sourceList->rowCount() == 2; }));
    EXPECT_EQ(rows(*main.form.sourceList), (QStringList{root + "/y.flac", root + "/x.flac"}));
}

// A name whose bytes are not UTF-8 decodes with U+FFFD, which is the name of another file
// here: neither the command line, "Open With" nor a drop may add it in its place.
TEST(DropOnSourceList, NamesThatAreNotUtf8AreRefusedAtEveryDoorAndLocalhostUrlsAccepted) {
    Adder main;
    QStringList refused;
    // Records every name the adder refuses, in the form shown to the user.
    main.adder.setNameRefused([&](const QString& shown) { refused << shown; });
    const QString root = testenv::freshFolder();
    scantree::make(root, {"x.flac", "bad\uFFFD.flac"});
    const QByteArray bad = QFile::encodeName(root) + "/bad\xff.flac";
    ASSERT_GE(::close(::open(bad.constData(), O_CREAT | O_WRONLY, 0644)), 0);

    // A file URL with the host "localhost" is accepted as an ordinary local path to x.flac.
    const QByteArray localhost =
        QByteArray("file://localhost") + QFile::encodeName(root) + "/x.flac";
    const char* argv[] = {"ondavell", bad.constData(), localhost.constData()};
    // The bad name arrives by three routes: a raw argv path, a file URL with "%FF", and a dropped
    // URL. Only the localhost URL is added.
    main.adder.addFromCommandLine(shell::programArguments(3, argv));
    main.adder.addFromCommandLine(
        {QStringLiteral("file://") + root + QStringLiteral("/bad%FF.flac")});
    // A drop of that URL, as a file manager offers it.
    const auto dropped = std::make_unique<QMimeData>();
    dropped->setUrls({QUrl(QStringLiteral("file://") + root + QStringLiteral("/bad%FF.flac"))});
    main.addDropped(ui::droppedFilePaths(dropped.get()));

    EXPECT_EQ(main.sink.rows, QStringList{root + QStringLiteral("/x.flac")});
    const QString shown = root + QStringLiteral("/bad\\xff.flac");
    // Each route refuses the name once and shows the byte escaped as "\xff", with no message box.
    EXPECT_EQ(refused, (QStringList{shown, shown, shown}));
    EXPECT_TRUE(main.app.messages.shown.empty());
}

TEST(DropOnSourceList, AnswersCopyWhenTheSourceProposesAMove) {
    TestWindow main;
    main.form.sourceList->resize(400, 300);
    QWidget* target = main.form.sourceList->viewport();
    const QPoint middle = target->rect().center();
    const QString root = testenv::freshFolder();
    scantree::make(root, {"keep.flac"});
    const auto files = fileList({root + "/keep.flac"});

    // A file manager offers both and proposes a move (Shift held): the list says copy, so
    // the source keeps the user's files.
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(middle, both, files.get(), Qt::LeftButton, Qt::ShiftModifier);
    QDragMoveEvent move(middle, both, files.get(), Qt::LeftButton, Qt::ShiftModifier);
    QDropEvent drop(middle, both, files.get(), Qt::LeftButton, Qt::ShiftModifier);
    // The proposed action is move, yet enter, move and drop must all be accepted with the drop
    // action set to copy.
    for (QDropEvent* event : std::initializer_list<QDropEvent*>{&enter, &move, &drop}) {
        ASSERT_EQ(event->proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(target, event);
        EXPECT_TRUE(event->isAccepted()) << event->type();
        EXPECT_EQ(event->dropAction(), Qt::CopyAction) << event->type();
    }
    // The row appears only after the queued add runs, so the test waits for it.
    EXPECT_TRUE(testenv::waitUntil([&] { return main.form.sourceList->rowCount() == 1; }));
    EXPECT_EQ(rows(*main.form.sourceList), QStringList{root + "/keep.flac"});

    // A source that can only move is turned away: nothing is listed.
    QDragEnterEvent moveOnly(middle, Qt::MoveAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    // With only move offered there is no copy to answer with, so both enter and drop are refused,
    // and the count stays at the earlier 1.
    QApplication::sendEvent(target, &moveOnly);
    EXPECT_FALSE(moveOnly.isAccepted());
    QDropEvent movedIn(middle, Qt::MoveAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &movedIn);
    EXPECT_FALSE(movedIn.isAccepted());
    QCoreApplication::processEvents();
    EXPECT_EQ(main.form.sourceList->rowCount(), 1);
}
