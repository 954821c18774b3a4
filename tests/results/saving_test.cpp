#include "results_fixture.h"
#include "shell/path_helpers.h"
#include "shell/settings.h"

#include <QDir>
#include <QTest>
#include <sys/stat.h>

using namespace resultstest;
using platform::MsgIcon;

namespace {

QStringList reportedLines(const fakes::Messages& messages) {
    QStringList lines;
    for (const auto& message : messages.shown)
        if (message.title == QStringLiteral("Application Error"))
            lines << message.text.section(QStringLiteral("at line "), 1)
                         .section(QLatin1Char('\r'), 0, 0);
    return lines;
}

class SavingTest : public ResultsWindowTest {
  protected:
    void SetUp() override {
        fill({QStringLiteral("one.mp3"), QStringLiteral("three.mp3")});
        if (HasFatalFailure())
            return;
        output = testenv::freshFolder(QStringLiteral("out"));
    }
    void saveInto(const QString& text) {
        form().outputFolderEdit->setText(text);
        form().saveResults();
    }
    QString output;
};

} // namespace

TEST_F(SavingTest, SavingTwiceIntoTwoFoldersGivesCompleteCopiesAndChangesNothingElse) {
    const QString second = testenv::freshFolder(QStringLiteral("out"));
    const QStringList files = form().convertedFiles;
    saveInto(output);
    saveInto(second + QLatin1Char('/')); // a doubled separator lands in the same place
    ASSERT_EQ(app.messages.texts(),
              (QStringList{QStringLiteral("Done."), QStringLiteral("Done.")}));
    EXPECT_EQ(app.messages.shown[0].icon, MsgIcon::None);
    EXPECT_EQ(app.messages.shown[0].title, QStringLiteral("Ondavell"));
    for (const QString& folder : {output, second}) {
        EXPECT_EQ(testenv::fileNames(folder),
                  (QStringList{QStringLiteral("one.mp3"), QStringLiteral("three.mp3")}));
        EXPECT_EQ(contentOf(folder + QStringLiteral("/one.mp3")), contentOf(files[0]));
        EXPECT_EQ(contentOf(folder + QStringLiteral("/three.mp3")), contentOf(files[1]));
    }
    EXPECT_EQ(form().convertedFiles, files);
    EXPECT_EQ(form().resultsList->rowCount(), 2);
    for (const QString& file : files)
        EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(form().player->source(), files[0]);
}

TEST_F(SavingTest, ResultsOfOneNameAreAllKeptAndOnlyOlderFilesAreReplaced) {
    fill({QStringLiteral("one (2).mp3"), QStringLiteral("one.mp3"), QStringLiteral("one.mp3"),
          QStringLiteral("one.mp3")});
    ASSERT_FALSE(HasFatalFailure());
    const QStringList contents{"A", "B", "C", "D"};
    for (int k = 0; k < 4; ++k)
        testenv::writeFile(form().convertedFiles[k], contents[k].toUtf8());
    testenv::writeFile(output + QStringLiteral("/one.mp3"), "older");
    testenv::writeFile(output + QStringLiteral("/one (4).mp3"), "older too");
    saveInto(output);
    EXPECT_EQ(app.messages.texts(), QStringList{QStringLiteral("Done.")});
    // "one (2).mp3" was written by this save, so the second "one" skips it; an older
    // "one (4).mp3" is replaced like any file that was there before.
    const auto saved = [&](const char* name) { return contentOf(output + '/' + name); };
    EXPECT_EQ(saved("one (2).mp3"), "A");
    EXPECT_EQ(saved("one.mp3"), "B");
    EXPECT_EQ(saved("one (3).mp3"), "C");
    EXPECT_EQ(saved("one (4).mp3"), "D");
    EXPECT_EQ(testenv::fileNames(output).size(), 4);

    // Saving the same results again replaces the same files instead of adding numbers.
    saveInto(output);
    EXPECT_EQ(testenv::fileNames(output),
              (QStringList{"one (2).mp3", "one (3).mp3", "one (4).mp3", "one.mp3"}));
    EXPECT_EQ(saved("one (3).mp3"), "C");
}

TEST_F(SavingTest, ANumberThatWouldMakeTheNameTooLongShortensTheNameBeforeIt) {
    const QString longest = QString(125, QChar(0xF1)) + QStringLiteral(".mp3"); // 254 bytes
    fill({longest, longest});
    ASSERT_FALSE(HasFatalFailure());
    saveInto(output);
    EXPECT_EQ(app.messages.texts(), QStringList{QStringLiteral("Done.")});
    EXPECT_EQ(testenv::fileNames(output),
              (QStringList{QString(123, QChar(0xF1)) + QStringLiteral(" (2).mp3"), longest}));
}

TEST_F(SavingTest, AReadOnlyFileIsLeftAloneAndReportedAtLine128ForRootToo) {
    const QString locked = output + QStringLiteral("/one.mp3");
    testenv::writeFile(locked, "mine");
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup));
    saveInto(output);
    ASSERT_EQ(reportedLines(app.messages), QStringList{QStringLiteral("128")});
    EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("Permission denied")))
        << app.messages.shown[0].text.toStdString();
    EXPECT_EQ(app.messages.texts().last(), QStringLiteral("Done."));
    EXPECT_EQ(contentOf(locked), QByteArray("mine"));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(locked).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0440u);
    EXPECT_EQ(contentOf(output + QStringLiteral("/three.mp3")),
              contentOf(form().convertedFiles[1]));
    // Nothing of the refused copy is left beside it.
    EXPECT_EQ(QDir(output).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("one.mp3"), QStringLiteral("three.mp3")}));

    // Once the user allows writing again, it is replaced.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner));
    app.messages.shown.clear();
    saveInto(output);
    EXPECT_EQ(app.messages.texts(), QStringList{QStringLiteral("Done.")});
    EXPECT_EQ(contentOf(locked), contentOf(form().convertedFiles[0]));
}

TEST_F(SavingTest, AMissingFolderAnEmptyTextOrAFilePathCopyNothing) {
    const QString aFile = output + QStringLiteral("/plain.txt");
    testenv::writeFile(aFile, "x");
    for (const QString& text : {output + QStringLiteral("/missing"), QString(), aFile}) {
        app.messages.shown.clear();
        saveInto(text);
        ASSERT_EQ(app.messages.shown.size(), 1u) << qPrintable(text);
        EXPECT_EQ(app.messages.shown[0].text, QStringLiteral("Output folder not exists."));
        EXPECT_EQ(app.messages.shown[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(app.messages.shown[0].title, QStringLiteral("Ondavell"));
    }
    EXPECT_EQ(testenv::fileNames(output), QStringList{QStringLiteral("plain.txt")});
}

TEST_F(SavingTest, FailingCopiesAreReportedAtLine128LeaveNoPartialFileAndSavingGoesOn) {
    // Writes succeed for root whatever the modes say; a folder standing where the copy
    // must go makes the copy fail for anyone.
    QDir(output).mkdir(QStringLiteral("one.mp3"));
    QDir(output).mkdir(QStringLiteral("three.mp3"));
    saveInto(output);
    EXPECT_EQ(reportedLines(app.messages),
              (QStringList{QStringLiteral("128"), QStringLiteral("128")}));
    EXPECT_EQ(app.messages.texts().last(), QStringLiteral("Done."));
    EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("Form2.PushButton6_Click ")));
    EXPECT_EQ(QDir(output).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("one.mp3"), QStringLiteral("three.mp3")}));
    EXPECT_TRUE(QFileInfo(output + QStringLiteral("/one.mp3")).isDir());
}

TEST_F(SavingTest, AConvertedFileRemovedMeanwhileFailsAloneAndLeavesTheOldCopyUntouched) {
    testenv::writeFile(output + QStringLiteral("/one.mp3"), "saved earlier");
    QFile::remove(form().convertedFiles[0]);
    saveInto(output);
    EXPECT_EQ(reportedLines(app.messages), QStringList{QStringLiteral("128")});
    EXPECT_EQ(app.messages.texts().last(), QStringLiteral("Done."));
    EXPECT_EQ(contentOf(output + QStringLiteral("/one.mp3")), QByteArray("saved earlier"));
    EXPECT_EQ(contentOf(output + QStringLiteral("/three.mp3")),
              contentOf(form().convertedFiles[1]));
    EXPECT_EQ(testenv::fileNames(output),
              (QStringList{QStringLiteral("one.mp3"), QStringLiteral("three.mp3")}));
}

TEST_F(SavingTest, TheDefaultFolderIsTheDesktop) {
    const QString desktop = shell::desktopFolder();
    ASSERT_EQ(form().outputFolderEdit->text(), desktop);
    form().saveResults();
    EXPECT_TRUE(QFileInfo::exists(desktop + QStringLiteral("one.mp3")));
    EXPECT_TRUE(QFileInfo::exists(desktop + QStringLiteral("three.mp3")));
    QFile::remove(desktop + QStringLiteral("one.mp3"));
    QFile::remove(desktop + QStringLiteral("three.mp3"));
}

TEST_F(SavingTest, TypingStoresEveryChangeAndTheNextStartShowsTheLastText) {
    app.settings.writes.clear();
    form().outputFolderEdit->clear();
    QTest::keyClicks(form().outputFolderEdit, output);
    QTest::keyClick(form().outputFolderEdit, Qt::Key_Slash);
    EXPECT_EQ(app.settings.writes.size(), output.size() + 2); // the clear and each key
    EXPECT_EQ(app.settings.writes.last(),
              shell::kKeyOutputFolder + QLatin1Char('=') + output + QLatin1Char('/'));

    fakes::TestApp nextStart;
    nextStart.settings.values = app.settings.values;
    ResultsWindow next(nextStart.context, mainWindow);
    next.load();
    EXPECT_EQ(next.outputFolderEdit->text(), output + QLatin1Char('/'));
}

TEST_F(SavingTest, BrowseAddsOneTrailingSeparatorAndACancelChangesNothing) {
    app.dialogs.folderAnswers = {output, QString(), QStringLiteral("/")};
    form().pickOutputFolder();
    EXPECT_EQ(app.dialogs.prompts.value(0), QStringLiteral("Please select folder:"));
    EXPECT_EQ(form().outputFolderEdit->text(), output + QLatin1Char('/'));
    const int writes = app.settings.writes.size();
    form().pickOutputFolder();
    EXPECT_EQ(form().outputFolderEdit->text(), output + QLatin1Char('/'));
    EXPECT_EQ(app.settings.writes.size(), writes);
    form().pickOutputFolder();
    EXPECT_EQ(form().outputFolderEdit->text(), QStringLiteral("/"));
    EXPECT_EQ(app.settings.values[shell::kKeyOutputFolder], QStringLiteral("/"));
    EXPECT_TRUE(app.messages.shown.empty());
}
