// Saving the converted files into the output folder, and the folder setting itself.
#include "results/output_folder.h"
#include "results/results_saver.h"
#include "shell/path_helpers.h"
#include "shell/settings.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::MsgIcon;

namespace {

// For each message titled "Application Error", keeps the text after the first "at line " up to the
// first carriage return; messages with any other title, such as "Done.", are skipped.
QStringList reportedLines(const fakes::Messages& messages) {
    QStringList lines;
    for (const auto& message : messages.shown)
        if (message.title == QStringLiteral("Application Error"))
            lines << message.text.section(QStringLiteral("at line "), 1)
                         .section(QLatin1Char('\r'), 0, 0);
    return lines;
}

// Answers the whole content of the file, or an empty array when it cannot be opened.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Unlike a plain listing, this one also counts hidden entries, so a hidden leftover from a refused
// or failed copy would be caught.
QStringList everythingIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Each test starts from two converted files shown as one.mp3 and three.mp3 and an empty output
// folder; the converted list gets a callback that does nothing.
class SavingTest : public ::testing::Test {
  protected:
    SavingTest() { convert({QStringLiteral("one.mp3"), QStringLiteral("three.mp3")}); }

    // A run's results under these display names, each file holding its own content.
    void convert(const QStringList& displayNames) {
        // Each result lives in a fresh run folder under a numbered temporary name, holding
        // "converted " followed by its display name so that copies can be told apart.
        shell::ConvertedBatch batch{testenv::freshFolder(QStringLiteral("run")), {}};
        for (const QString& name : displayNames) {
            const QString path =
                batch.runFolder + QStringLiteral("/vantro%1.mp3").arg(batch.files.size() + 1);
            testenv::writeFile(path, "converted " + name.toUtf8());
            batch.files << shell::ConvertedFile{name, path, {}};
        }
        // Taking a new batch replaces the one taken before: a later convert() in a test leaves
        // only its own files to be saved.
        files.take(batch);
    }
    void saveInto(const QString& folder) { saver.saveAll(files, folder); }

    fakes::Messages messages;
    results::ConvertedFiles files{[](const QString&) {}};
    results::ResultsSaver saver{messages};
    QString output = testenv::freshFolder(QStringLiteral("out"));
};

} // namespace

TEST_F(SavingTest, SavingTwiceIntoTwoFoldersGivesCompleteCopiesAndChangesNothingElse) {
    const QString second = testenv::freshFolder(QStringLiteral("out"));
    const QStringList converted = files.paths();
    saveInto(output);
    saveInto(second + QLatin1Char('/')); // a doubled separator lands in the same place
    ASSERT_EQ(messages.texts(), (QStringList{QStringLiteral("Done."), QStringLiteral("Done.")}));
    // The closing "Done." has no icon and the program's name as its title.
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::None);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Ondavell"));
    for (const QString& folder : {output, second}) {
        EXPECT_EQ(testenv::fileNames(folder),
                  (QStringList{QStringLiteral("one.mp3"), QStringLiteral("three.mp3")}));
        EXPECT_EQ(contentOf(folder + QStringLiteral("/one.mp3")), contentOf(converted[0]));
        EXPECT_EQ(contentOf(folder + QStringLiteral("/three.mp3")), contentOf(converted[1]));
    }
    // Saving copies only: the list and each converted file stay as they were.
    EXPECT_EQ(files.paths(), converted);
    for (const QString& file : converted)
        EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_F(SavingTest, ResultsOfOneNameAreAllKeptAndOnlyOlderFilesAreReplaced) {
    convert({QStringLiteral("one (2).mp3"), QStringLiteral("one.mp3"), QStringLiteral("one.mp3"),
             QStringLiteral("one.mp3")});
    const QStringList contents{"A", "B", "C", "D"};
    for (int k = 0; k < 4; ++k)
        testenv::writeFile(files.path(k), contents[k].toUtf8());
    // Files left from before the save: one.mp3 and one (4).mp3 already exist, while one (2).mp3
    // does not.
    testenv::writeFile(output + QStringLiteral("/one.mp3"), "older");
    testenv::writeFile(output + QStringLiteral("/one (4).mp3"), "older too");
    saveInto(output);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Done.")});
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
    // Each of these characters takes two bytes in UTF-8, so 125 of them plus ".mp3" come to 254
    // bytes.
    const QString longest = QString(125, QChar(0xF1)) + QStringLiteral(".mp3"); // 254 bytes
    convert({longest, longest});
    saveInto(output);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Done.")});
    // Adding " (2)" would make 258 bytes, so two characters (4 bytes) are dropped before the
    // number: 123 × 2 + 4 + 4 = 254 bytes.
    EXPECT_EQ(testenv::fileNames(output),
              (QStringList{QString(123, QChar(0xF1)) + QStringLiteral(" (2).mp3"), longest}));
}

// 255 x's plus ".mp3" come to 259 bytes; dropping four x's gives 251 + 4 = 255 bytes, and the
// extension is kept.
TEST_F(SavingTest, ANameTooLongWithItsExtensionIsShortenedTheSameWay) {
    // A source name of 255 bytes without a dot gives a display name 4 bytes too long.
    convert({QString(255, QLatin1Char('x')) + QStringLiteral(".mp3")});
    saveInto(output);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Done.")});
    EXPECT_EQ(testenv::fileNames(output),
              QStringList{QString(251, QLatin1Char('x')) + QStringLiteral(".mp3")});
}

// Uses lstat so a symbolic link reports its own mode rather than that of its target; 0 means the
// path could not be examined.
mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

TEST_F(SavingTest, ASavedFileTakesTheModeOfAReplacedFileOnlyWhenItIsARegularFileOfTheUsers) {
    convert({QStringLiteral("mine.mp3"), QStringLiteral("link.mp3"), QStringLiteral("theirs.mp3")});
    // Setting the mask is the only way to read it, so it is put back at once; the mask gives the
    // default mode of a new file, 0666 with the mask's bits cleared.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const QString mine = output + QStringLiteral("/mine.mp3");
    testenv::writeFile(mine, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0640), 0);
    // A neighbour's open file and their link to it at the name a save writes.
    const QString planted =
        testenv::freshFolder(QStringLiteral("neighbour")) + QStringLiteral("/open");
    testenv::writeFile(planted, "theirs");
    ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), 0777), 0);
    ASSERT_TRUE(QFile::link(planted, output + QStringLiteral("/link.mp3")));
    const QString theirs = output + QStringLiteral("/theirs.mp3");
    testenv::writeFile(theirs, "theirs");
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0666), 0);
    // Only root can hand the file to another owner; without that, the check for a file of another
    // owner is skipped.
    const bool otherOwner =
        ::geteuid() == 0 && ::chown(QFile::encodeName(theirs).constData(), 65534, 65534) == 0;

    saveInto(output);

    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Done.")});
    // The user's own regular file keeps its 0640 after being replaced.
    EXPECT_EQ(modeOf(mine), S_IFREG | 0640);
    // The link is replaced by a regular file with the default mode instead of being written
    // through.
    EXPECT_EQ(modeOf(output + QStringLiteral("/link.mp3")), S_IFREG | (0666 & ~mask));
    if (otherOwner) {
        EXPECT_EQ(modeOf(theirs), S_IFREG | (0666 & ~mask));
    }
    // The file the link pointed to keeps both its mode and its content.
    EXPECT_EQ(modeOf(planted), S_IFREG | 0777);
    EXPECT_EQ(contentOf(planted), QByteArray("theirs"));
    EXPECT_EQ(contentOf(theirs), contentOf(files.path(2)));
}

TEST_F(SavingTest, AReadOnlyFileIsLeftAloneAndReportedAtLine128ForRootToo) {
    const QString locked = output + QStringLiteral("/one.mp3");
    testenv::writeFile(locked, "mine");
    // Read-only for owner and group, which is mode 0440.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup));
    saveInto(output);
    ASSERT_EQ(reportedLines(messages), QStringList{QStringLiteral("128")});
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("Permission denied")))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Done."));
    EXPECT_EQ(contentOf(locked), QByteArray("mine"));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(locked).constData(), &status), 0);
    // The refused file keeps its mode as well as its content.
    EXPECT_EQ(status.st_mode & 07777, 0440u);
    EXPECT_EQ(contentOf(output + QStringLiteral("/three.mp3")), contentOf(files.path(1)));
    // Nothing of the refused copy is left beside it.
    EXPECT_EQ(everythingIn(output),
              (QStringList{QStringLiteral("one.mp3"), QStringLiteral("three.mp3")}));

    // Once the user allows writing again, it is replaced.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner));
    // Cleared so the texts checked next come from the second save alone.
    messages.shown.clear();
    saveInto(output);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Done.")});
    EXPECT_EQ(contentOf(locked), contentOf(files.path(0)));
}

// A missing folder, an empty text and the path of a file all get the same single warning with an
// exclamation icon, and nothing is copied.
TEST_F(SavingTest, AMissingFolderAnEmptyTextOrAFilePathCopyNothing) {
    const QString aFile = output + QStringLiteral("/plain.txt");
    testenv::writeFile(aFile, "x");
    for (const QString& text : {output + QStringLiteral("/missing"), QString(), aFile}) {
        messages.shown.clear();
        saveInto(text);
        ASSERT_EQ(messages.shown.size(), 1u) << qPrintable(text);
        EXPECT_EQ(messages.shown[0].text, QStringLiteral("Output folder not exists."));
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(messages.shown[0].title, QStringLiteral("Ondavell"));
    }
    EXPECT_EQ(testenv::fileNames(output), QStringList{QStringLiteral("plain.txt")});
}

TEST_F(SavingTest, FailingCopiesAreReportedAtLine128LeaveNoPartialFileAndSavingGoesOn) {
    // Writes succeed for root whatever the modes say; a folder standing where the copy
    // must go makes the copy fail for anyone.
    QDir(output).mkdir(QStringLiteral("one.mp3"));
    QDir(output).mkdir(QStringLiteral("three.mp3"));
    saveInto(output);
    EXPECT_EQ(reportedLines(messages), (QStringList{QStringLiteral("128"), QStringLiteral("128")}));
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Done."));
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("Form2.PushButton6_Click ")));
    // Each report's details name the file it was saving and where to.
    for (int report = 0; report < 2; ++report) {
        // Each failure's details name the display name, the converted path and the output folder.
        const QString& details = messages.shown[report].details;
        EXPECT_TRUE(details.contains(files.displayName(report))) << details.toStdString();
        EXPECT_TRUE(details.contains(files.path(report))) << details.toStdString();
        EXPECT_TRUE(details.contains(QStringLiteral("Output folder: ") + output))
            << details.toStdString();
    }
    // The closing "Done." carries no details.
    EXPECT_TRUE(messages.shown.back().details.isEmpty());
    EXPECT_EQ(everythingIn(output),
              (QStringList{QStringLiteral("one.mp3"), QStringLiteral("three.mp3")}));
    // The folder standing at the name is still a folder, so the failed copy did not replace it.
    EXPECT_TRUE(QFileInfo(output + QStringLiteral("/one.mp3")).isDir());
}

TEST_F(SavingTest, AConvertedFileRemovedMeanwhileFailsAloneAndLeavesTheOldCopyUntouched) {
    // An earlier saved copy sits at the name whose converted file is about to vanish.
    testenv::writeFile(output + QStringLiteral("/one.mp3"), "saved earlier");
    QFile::remove(files.path(0));
    saveInto(output);
    // Only the missing file is reported; three.mp3 is still copied and the earlier one.mp3 keeps
    // its content.
    EXPECT_EQ(reportedLines(messages), QStringList{QStringLiteral("128")});
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Done."));
    EXPECT_EQ(contentOf(output + QStringLiteral("/one.mp3")), QByteArray("saved earlier"));
    EXPECT_EQ(contentOf(output + QStringLiteral("/three.mp3")), contentOf(files.path(1)));
    EXPECT_EQ(testenv::fileNames(output),
              (QStringList{QStringLiteral("one.mp3"), QStringLiteral("three.mp3")}));
}

TEST(OutputFolder, TheDesktopStandsInUntilATextIsStoredEvenAnEmptyOne) {
    fakes::Settings settings;
    fakes::Dialogs dialogs;
    results::OutputFolder folder(settings, dialogs);
    EXPECT_EQ(folder.stored(), shell::desktopFolder());
    EXPECT_TRUE(shell::desktopFolder().endsWith(QLatin1Char('/')));
    // While nothing is stored, the desktop is what stored() answers, yet reading it writes
    // nothing.
    EXPECT_TRUE(settings.writes.isEmpty()); // reading stores nothing

    folder.store(QString());
    // Storing an empty text writes the key with an empty value, and from then on that empty text
    // is what stored() answers instead of the desktop.
    EXPECT_EQ(settings.writes, QStringList{shell::kKeyOutputFolder + QLatin1Char('=')});
    EXPECT_EQ(folder.stored(), QString());
    folder.store(QStringLiteral("/srv/music"));
    // A new OutputFolder on the same settings reads the last stored text.
    EXPECT_EQ(results::OutputFolder(settings, dialogs).stored(), QStringLiteral("/srv/music"));
}

TEST(OutputFolder, APickedFolderEndsInOneSeparatorAndACancelGivesNothing) {
    fakes::Settings settings;
    fakes::Dialogs dialogs;
    dialogs.folderAnswers = {QStringLiteral("/srv/music"), QString(), QStringLiteral("/")};
    results::OutputFolder folder(settings, dialogs);
    EXPECT_EQ(folder.pick(QString()), QStringLiteral("/srv/music/"));
    EXPECT_EQ(dialogs.prompts.value(0), QStringLiteral("Please select folder:"));
    EXPECT_EQ(folder.pick(QString()), QString());
    // The root folder already ends in a separator, so it is answered as "/" without a second one.
    EXPECT_EQ(folder.pick(QString()), QStringLiteral("/"));
    // Picking only answers a path and stores nothing.
    EXPECT_TRUE(settings.writes.isEmpty()); // storing is the text box's change
}

TEST(OutputFolder, ThePickerStartsAtTheTextBoxFolderOnlyWhenItExists) {
    fakes::Settings settings;
    fakes::Dialogs dialogs;
    results::OutputFolder folder(settings, dialogs);
    const QString shown = testenv::freshFolder() + QLatin1Char('/');
    const QString file = shown + QStringLiteral("one.mp3");
    testenv::writeFile(file, "x");
    // The box text is tried as an existing folder, as a missing folder, as a file path and as an
    // empty string.
    for (const QString& text : {shown, shown + QStringLiteral("missing/"), file, QString()})
        folder.pick(text);
    // Only the existing folder becomes the dialog's starting point; the other three start with an
    // empty string.
    EXPECT_EQ(dialogs.folderPickerStarts, (QStringList{shown, QString(), QString(), QString()}));
}
