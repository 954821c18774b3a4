#include "platform/qt_system.h"
#include "shell/settings.h"
#include "support/test_env.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The INI store keeps the three keys as strings, written through at once.
TEST(SettingsStore, RoundTripsAwkwardValuesAndWritesThroughAtOnce) {
    const QString ini = testenv::freshFolder() + QStringLiteral("/Brastovel.ini");
    platform::QtSettingsBackend store(ini);
    EXPECT_EQ(shell::readSetting(store, shell::kKeyKbps, QStringLiteral("128 kbps")),
              QStringLiteral("128 kbps"));

    const QString folder = QStringLiteral("/home/a, b/\"quoted\" ; =x/ñ/");
    shell::saveSetting(store, shell::kKeyOutputFolder, folder);
    shell::saveSetting(store, shell::kKeyKbps, QStringLiteral("320 kbps"));
    shell::saveSetting(store, shell::kKeyShowAgain, QStringLiteral("1"));
    // On disk before anything else happens.
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("[Ondavell]"));
    EXPECT_TRUE(text.contains("kbps=320 kbps"));

    platform::QtSettingsBackend reread(ini);
    EXPECT_EQ(shell::readSetting(reread, shell::kKeyOutputFolder, QString()), folder);
    EXPECT_EQ(shell::readSetting(reread, shell::kKeyKbps, QString()), QStringLiteral("320 kbps"));
    EXPECT_EQ(shell::readSetting(reread, shell::kKeyShowAgain, QString()), QStringLiteral("1"));

    // An empty stored value is a value, not an absent key.
    shell::saveSetting(store, shell::kKeyOutputFolder, QString());
    EXPECT_EQ(shell::readSetting(reread, shell::kKeyOutputFolder, QStringLiteral("default")),
              QString());
}

TEST(SettingsStore, PerUserFileLivesInTheConfigFolder) {
    platform::QtSettingsBackend store;
    shell::saveSetting(store, shell::kKeyShowAgain, QStringLiteral("0"));
    EXPECT_TRUE(
        QFile::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Brastovel.ini")));
}

// A settings file that is no regular file is left alone (a FIFO would hold the program up
// at its start); what is set holds for the run.
TEST(SettingsStore, AFifoIsNeitherReadNorWritten) {
    const QString fifo = testenv::freshFolder() + QStringLiteral("/Brastovel.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    QString before;
    QString after;
    std::atomic<bool> done = false;
    // On a thread of its own, so that a store stuck opening the FIFO fails this test.
    std::thread user([&] {
        platform::QtSettingsBackend store(fifo);
        before = shell::readSetting(store, shell::kKeyKbps, QStringLiteral("none"));
        shell::saveSetting(store, shell::kKeyKbps, QStringLiteral("192 kbps"));
        after = shell::readSetting(store, shell::kKeyKbps, QString());
        done = true;
    });
    EXPECT_TRUE(testenv::waitUntil([&] { return done.load(); }, std::chrono::seconds(30)))
        << "the store opened the FIFO";
    // Open and close the FIFO's other end until a stuck store comes loose.
    while (!done) {
        ::close(::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK));
        QThread::msleep(10);
    }
    user.join();
    EXPECT_EQ(before, QStringLiteral("none"));
    EXPECT_EQ(after, QStringLiteral("192 kbps"));
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// Every start stores the bitrate it has just read: the same value again leaves the file
// as it is (no rewrite to wait for), while a new value, or a key not yet there, is
// written through as before. A second name for the file tells whether it was replaced.
TEST(SettingsStore, TheValueAlreadyStoredIsNotWrittenAgain) {
    const QString ini = testenv::freshFolder() + QStringLiteral("/Brastovel.ini");
    platform::QtSettingsBackend store(ini);
    const auto sameFileAsBefore = [&ini] {
        struct stat info {};
        return ::stat(QFile::encodeName(ini).constData(), &info) == 0 && info.st_nlink == 2;
    };
    shell::saveSetting(store, shell::kKeyKbps, QStringLiteral("128 kbps"));
    ASSERT_EQ(::link(QFile::encodeName(ini).constData(),
                     QFile::encodeName(ini + QStringLiteral(".before")).constData()),
              0);

    shell::saveSetting(store, shell::kKeyKbps, QStringLiteral("128 kbps"));
    EXPECT_TRUE(sameFileAsBefore());

    shell::saveSetting(store, shell::kKeyShowAgain, QStringLiteral("0"));
    EXPECT_FALSE(sameFileAsBefore()) << "the key that was not there is written";
    shell::saveSetting(store, shell::kKeyKbps, QStringLiteral("192 kbps"));
    platform::QtSettingsBackend reread(ini);
    EXPECT_EQ(shell::readSetting(reread, shell::kKeyKbps, QString()), QStringLiteral("192 kbps"));
    EXPECT_EQ(shell::readSetting(reread, shell::kKeyShowAgain, QString()), QStringLiteral("0"));
}
