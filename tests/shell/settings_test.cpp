#include "platform/qt_system.h"
#include "shell/settings.h"
#include "support/test_env.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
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
