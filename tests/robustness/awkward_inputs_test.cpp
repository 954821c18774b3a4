// A tree of awkward inputs added by folder scan and by drop, converted, saved and
// discarded: nothing crashes or hangs, nothing is reported where nothing should be,
// every result is a valid MP3, the sources stay as they were, and nothing is left in
// the temporary folder.

#include "support/fake_platform.h"
#include "support/test_env.h"
#include "ui/main_window.h"
#include "ui/media_player.h"
#include "ui/results_window.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Hashes the whole file with SHA-256; a file it cannot open gets a fixed marker instead, so a file
// with no read permission still compares equal in the before and after snapshots.
QByteArray digestOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("unreadable");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// Every regular file of the tree with its digest (links and special files left out).
std::map<QString, QByteArray> snapshot(const QString& root) {
    std::map<QString, QByteArray> files;
    // NoSymLinks leaves out the link to the root and the link to /dev/zero, so the walk cannot
    // loop forever or read an endless device. System lets special files through to the check
    // below.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Only regular files are hashed: the FIFO passes the iterator's filter, and opening it to
        // read would block.
        if (QFileInfo(path).isFile())
            files[path] = digestOf(path);
    }
    return files;
}

// ffprobe decodes the first audio stream and prints its frame count bare, such as "38". Empty or
// error output reads as 0, so a file with no decodable audio gives false.
bool holdsAudio(const QString& mp3) {
    const QByteArray frames = testenv::runTool(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
         QStringLiteral("-select_streams"), QStringLiteral("a:0"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
         mp3});
    // Only the first comma-separated field counts; text that is not a number converts to 0.
    return frames.split(',').first().trimmed().toInt() > 0;
}

// Gives an empty array when the file cannot be opened.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// This is the text that the non-UTF-8 name below decodes to. A real file is written under it, so
// any code that opens a path by its decoded text reaches that file and not the undecodable one.
const QString kDecodedBadName = QString::fromUtf8("bad\xEF\xBF\xBD.flac");

// Builds the awkward tree; returns the names of the files that hold real audio.
QStringList makeAwkwardTree(const QString& root) {
    QDir().mkpath(root + QStringLiteral("/odd names"));
    QDir().mkpath(root + QStringLiteral("/broken"));
    QDir().mkpath(root + QStringLiteral("/locked"));
    // These names cover shell quoting, a name that a tool could take as an option, a newline,
    // non-ASCII text, and a 250-character stem that makes a 255-character name with ".flac".
    QStringList audio = {QStringLiteral("it's \"quoted\".flac"),
                         QStringLiteral("cost $HOME `date`.flac"),
                         QStringLiteral("-leading dash.flac"),
                         QStringLiteral("new\nline.flac"),
                         QStringLiteral("ñandú 日本語.flac"),
                         QString(250, QLatin1Char('n')) + QStringLiteral(".flac")};
    for (const QString& name : audio)
        EXPECT_TRUE(testenv::makeFlac(root + QStringLiteral("/odd names/") + name, 1.0))
            << name.toStdString();

    // The first good FLAC is the template for every damaged and copied file below.
    const QString good = root + QStringLiteral("/odd names/") + audio.first();
    const QByteArray flac = readAll(good);
    // This copy keeps only the first third of the bytes.
    testenv::writeFile(root + QStringLiteral("/broken/truncated.flac"), flac.left(flac.size() / 3));
    QByteArray garbled = flac;
    // Up to 2000 bytes from the middle are overwritten with a pattern from their index. The loop
    // also stops at the end of a short file.
    for (qsizetype i = garbled.size() / 2; i < garbled.size() / 2 + 2000 && i < garbled.size(); ++i)
        garbled[i] = char(i * 7);
    testenv::writeFile(root + QStringLiteral("/broken/garbage in the middle.flac"), garbled);
    // A text file and an empty file must produce no MP3 at all (see the checks after conversion).
    testenv::writeFile(root + QStringLiteral("/broken/words.flac"), "these are words, not sound\n");
    testenv::writeFile(root + QStringLiteral("/broken/empty.flac"), QByteArray());
    // With mode 0 the copy cannot be read (unless the test runs as root).
    testenv::writeFile(root + QStringLiteral("/locked/unreadable.flac"), flac);
    ::chmod(QFile::encodeName(root + QStringLiteral("/locked/unreadable.flac")).constData(), 0);
    ::mkfifo(QFile::encodeName(root + QStringLiteral("/broken/pipe.flac")).constData(), 0600);
    // This link leads to a device that never ends.
    QFile::link(QStringLiteral("/dev/zero"), root + QStringLiteral("/broken/zero.flac"));
    // '?' is an ordinary character here; a name that is not UTF-8 cannot be opened by its
    // decoded text, which names this other file.
    QDir().mkpath(root + QStringLiteral("/what?"));
    // The folder and the file both carry a literal '?', which must pass through the scan as an
    // ordinary character.
    testenv::writeFile(root + QStringLiteral("/what?/why?.flac"), flac);
    testenv::writeFile(root + QStringLiteral("/odd names/") + kDecodedBadName, flac);
    // The name is built as raw bytes, so the 0xFF byte stays in it rather than being encoded from
    // text.
    const QByteArray bad = QFile::encodeName(root + QStringLiteral("/odd names/")) + "bad\xff.flac";
    QFile raw;
    // POSIX open takes the byte name as it is. O_EXCL makes the call fail if the name already
    // exists, and AutoCloseHandle hands the descriptor to raw, which closes it.
    const int descriptor = ::open(bad.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    EXPECT_TRUE(descriptor >= 0 &&
                raw.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    raw.write(flac);
    raw.close();
    // A link back to the root makes a loop for any scan that follows links.
    QFile::link(root, root + QStringLiteral("/broken/loop"));
    // This folder gets mode 0 after its file is written, so the scan cannot list it.
    QDir().mkpath(root + QStringLiteral("/closed"));
    testenv::writeFile(root + QStringLiteral("/closed/inside.flac"), flac);
    ::chmod(QFile::encodeName(root + QStringLiteral("/closed")).constData(), 0);
    return audio;
}

} // namespace

TEST(AwkwardInputs, ScannedDroppedConvertedSavedAndDiscardedSafely) {
    const QString root = testenv::freshFolder(QStringLiteral("awkward"));
    const QStringList audio = makeAwkwardTree(root);
    // The digests are taken after the tree is built and before the app touches it; the final check
    // compares against them.
    const auto before = snapshot(root);
    // TEMP is emptied first so that the check at the end sees only what this run left behind.
    const QString temp = qEnvironmentVariable("TEMP");
    for (const QString& left : testenv::fileNames(temp))
        QFile::remove(temp + QLatin1Char('/') + left);

    fakes::TestApp app;
    // The fake random source hands out queued values; 8 × 400 = 3200 are queued before the window
    // is built.
    for (int i = 0; i < 8 * 400; ++i)
        app.random.draws.push_back(QRandomGenerator::global()->generateDouble());
    MainWindow window(app.context);
    window.load();
    window.show();
    // The stored setting and the visible combo box are set to the same bitrate.
    app.settings.values[QStringLiteral("kbps")] = QStringLiteral("96 kbps");
    window.bitrateBox->setCurrentIndex(window.bitrateBox->findText(QStringLiteral("96 kbps")));

    // The fake folder dialog answers the next request with the root.
    app.dialogs.folderAnswers = {root};
    window.addFolderButton->click();
    ASSERT_TRUE(testenv::waitUntil([&] { return !window.adding(); }));
    const int scanned = window.sourceList->rowCount();
    QStringList scannedRows;
    // Rows are numbered from 1.
    for (int i = 1; i <= scanned; ++i)
        scannedRows << window.sourceList->rowText(i);
    // The decoded name must appear exactly once in the scan, even though the undecodable name
    // decodes to the same text.
    EXPECT_EQ(scannedRows.count(root + QStringLiteral("/odd names/") + kDecodedBadName), 1);
    EXPECT_TRUE(scannedRows.contains(root + QStringLiteral("/what?/why?.flac")));
    // The drop repeats a folder that was already scanned, and adds the FIFO, the device link, a
    // path that does not exist, and the newline file a second time.
    emit window.sourceList->filesDropped(
        {root + QStringLiteral("/broken"), root + QStringLiteral("/broken/pipe.flac"),
         root + QStringLiteral("/broken/zero.flac"), root + QStringLiteral("/vanished.flac"),
         root + QStringLiteral("/odd names/") + audio[3]});
    // The duplicate newline file is what makes the row count grow.
    ASSERT_TRUE(testenv::waitUntil([&] { return window.sourceList->rowCount() > scanned; }));
    for (int i = 1; i <= window.sourceList->rowCount(); ++i) {
        // Neither the scan nor the drop may list the FIFO or the link to /dev/zero.
        EXPECT_FALSE(window.sourceList->rowText(i).endsWith(QStringLiteral("pipe.flac")));
        EXPECT_FALSE(window.sourceList->rowText(i).endsWith(QStringLiteral("zero.flac")));
    }

    window.startConverting();
    ASSERT_TRUE(testenv::waitUntil([&] { return !window.converting(); }, std::chrono::minutes(5)));
    ResultsWindow& results = window.resultsWindow();
    ASSERT_TRUE(results.isVisible()) << "nothing converted";
    // Each row of the results window must match one converted file.
    ASSERT_EQ(results.resultsList->rowCount(), results.convertedFiles().count());

    // Every result is a valid MP3, and every real audio file made it.
    for (const QString& mp3 : results.convertedFiles().paths())
        EXPECT_TRUE(holdsAudio(mp3)) << mp3.toStdString();
    QStringList names;
    for (int k = 1; k <= results.resultsList->rowCount(); ++k)
        names << results.resultsList->rowText(k);
    for (const QString& name : audio)
        EXPECT_TRUE(names.contains(name.chopped(5) + QStringLiteral(".mp3"))) << name.toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("why?.mp3")));
    EXPECT_FALSE(names.contains(QStringLiteral("words.mp3")));
    EXPECT_FALSE(names.contains(QStringLiteral("empty.mp3")));

    const QString saved = testenv::freshFolder(QStringLiteral("saved"));
    results.outputFolderEdit->setText(saved);
    results.saveButton->click();
    for (const QString& name : audio)
        EXPECT_TRUE(
            QFileInfo::exists(saved + QLatin1Char('/') + name.chopped(5) + QStringLiteral(".mp3")))
            << name.toStdString();
    // Scanned and dropped again: the second copy gets a name of its own, shortened where
    // the number would make it too long.
    EXPECT_TRUE(QFileInfo::exists(saved + QStringLiteral("/new\nline (2).mp3")));
    // The second copy of the long name would be 250 + 4 (" (2)") + 4 (".mp3") = 258 characters, so
    // the stem is cut to 247 to keep the name at 255.
    EXPECT_TRUE(QFileInfo::exists(saved + QLatin1Char('/') + QString(247, QLatin1Char('n')) +
                                  QStringLiteral(" (2).mp3")));

    results.goBack();
    EXPECT_TRUE(window.isVisible());
    // The files without audio were counted as the results opened; then the save's word.
    const QStringList said = app.messages.texts();
    // Exactly two messages are expected: the failure summary shown when the results opened, and
    // the word from the save.
    ASSERT_EQ(said.size(), 2) << said.join(u'|').toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("Failed to convert "))) << said[0].toStdString();
    EXPECT_EQ(said[1], QStringLiteral("Done."));
    // Nothing may be left in the temporary folder.
    EXPECT_EQ(testenv::fileNames(temp), QStringList());
    ::chmod(QFile::encodeName(root + QStringLiteral("/closed")).constData(), 0700);
    // The folder's permission is restored first, which lets the final snapshot list it and lets
    // cleanup remove it.
    EXPECT_EQ(snapshot(root), before) << "a source file changed";
}
