// "Save Results" into a folder on a file system of the Windows family: the names are
// made to fit as ondavell-convert makes them, "(2)" ignores letter case there, and a
// stick that keeps no modes takes the files all the same.

#include "results/results_saver.h"
#include "support/exfat_mount.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Says every folder takes only the names of the Windows family.
class WindowsEverywhere : public platform::FileSystems {
  public:
    platform::NameFamily namesAt(const QString&) const override {
        return platform::NameFamily::Windows;
    }
};

// Saves results of these names into `folder` and answers the names the save reported.
QStringList saveNamed(const QStringList& displayNames, const QString& folder,
                      const platform::FileSystems& fileSystems, fakes::Messages& messages) {
    shell::ConvertedBatch batch{testenv::freshFolder(QStringLiteral("run")), {}};
    for (const QString& name : displayNames) {
        const QString path = batch.runFolder + QStringLiteral("/r%1.mp3").arg(batch.files.size());
        testenv::writeFile(path, name.toUtf8());
        batch.files << shell::ConvertedFile{name, path, {}};
    }
    results::ConvertedFiles files([](const QString&) {});
    files.take(batch);
    QStringList saved;
    for (const results::SavedFile& file :
         results::ResultsSaver(messages, fileSystems).saveAll(files, folder).files)
        saved << (file.outcome == results::SavedFile::Outcome::Saved ? file.name : file.reason);
    return saved;
}

TEST(SavingNames, ResultsSavedOntoAWindowsFileSystemGetNamesItTakes) {
    // Which names change how is the name rule's own test; here: that the save applies it.
    const QStringList wanted = {QStringLiteral("AC:DC \"Live\"?.mp3"), QStringLiteral("Song.mp3"),
                                QStringLiteral("song.mp3")};
    const QStringList fitted = {QStringLiteral("AC_DC _Live__.mp3"), QStringLiteral("Song.mp3"),
                                QStringLiteral("song (2).mp3")};
    fakes::Messages messages;
    const QString told = testenv::freshFolder(QStringLiteral("told"));
    EXPECT_EQ(saveNamed(wanted, told, WindowsEverywhere(), messages), fitted);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Done.")});
    EXPECT_EQ(testenv::fileNames(told).size(), 3);

    const testenv::ExfatMount card;
    if (!card.mounted())
        GTEST_SKIP() << "no exFAT file system could be mounted here ("
                     << card.reason().toStdString() << "); only a stand-in was asked";
    // Asked of the kernel: the card says so itself.
    messages.shown.clear();
    EXPECT_EQ(saveNamed(wanted, card.folder(), platform::kernelFileSystems(), messages), fitted);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Done.")});
    EXPECT_EQ(testenv::fileNames(card.folder()).size(), 3);
}

TEST(SavingNames, AFatStickServedByFusefatTakesTheResultsThoughItRefusesToSetModes) {
    // fusefat mounts as "fuse.fusefat": known as FAT by its type alone, and it answers
    // "Function not implemented" when the finished copy is given its mode.
    const testenv::FusefatMount stick;
    if (!stick.mounted())
        GTEST_SKIP() << "no FAT stick could be mounted here (" << stick.reason().toStdString()
                     << ")";
    fakes::Messages messages;
    EXPECT_EQ(saveNamed({QStringLiteral("AC:DC.mp3"), QStringLiteral("Song.mp3")}, stick.folder(),
                        platform::kernelFileSystems(), messages),
              QStringList({QStringLiteral("AC_DC.mp3"), QStringLiteral("Song.mp3")}));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Done.")});
    EXPECT_EQ(testenv::fileNames(stick.folder()),
              QStringList({QStringLiteral("AC_DC.mp3"), QStringLiteral("Song.mp3")}));
}

} // namespace
