#include "platform/qt_system.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTime>

#include <cerrno>
#include <sys/stat.h>

namespace platform {

QtSettingsBackend::QtSettingsBackend(QString iniPath) : iniPath_(std::move(iniPath)) {}

QString QtSettingsBackend::fileFor(const QString& app) const {
    if (!iniPath_.isEmpty())
        return iniPath_;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + app + QLatin1String(".ini");
}

namespace {

// Only a regular file (or a link to one) is read or written as the settings file: a
// FIFO would block the program at its start, a device would be written to.
bool usableSettingsFile(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT; // a new file will be made
    return S_ISREG(status.st_mode);
}

QString memoryKey(const QString& app, const QString& section, const QString& key) {
    return app + QLatin1Char('/') + section + QLatin1Char('/') + key;
}

} // namespace

std::optional<QString> QtSettingsBackend::read(const QString& app, const QString& section,
                                               const QString& key) {
    // Without a usable file the settings live for this run only.
    if (!usableSettingsFile(fileFor(app))) {
        const auto kept = unsaved_.find(memoryKey(app, section, key));
        return kept == unsaved_.end() ? std::nullopt : std::optional<QString>(kept->second);
    }
    QSettings store(fileFor(app), QSettings::IniFormat);
    store.beginGroup(section);
    if (!store.contains(key))
        return std::nullopt;
    return store.value(key).toString();
}

void QtSettingsBackend::write(const QString& app, const QString& section, const QString& key,
                              const QString& value) {
    if (!usableSettingsFile(fileFor(app))) {
        unsaved_[memoryKey(app, section, key)] = value;
        return;
    }
    QSettings store(fileFor(app), QSettings::IniFormat);
    store.beginGroup(section);
    // The value already stored needs no rewriting and no wait for the disk (every start
    // stores the bitrate it has just read).
    if (store.contains(key) && store.value(key).toString() == value)
        return;
    store.setValue(key, value);
    store.endGroup();
    store.sync();
}

StdRandomSource::StdRandomSource() : engine_(std::random_device{}()) {}

void StdRandomSource::reseedFromTimeOfDay(double secondsSinceMidnight) {
    // Mix the seed into the current state instead of replacing it, so that names
    // drawn within one clock tick still differ.
    std::seed_seq seq{static_cast<unsigned>(engine_()), static_cast<unsigned>(engine_()),
                      static_cast<unsigned>(secondsSinceMidnight * 1000.0)};
    engine_.seed(seq);
}

double StdRandomSource::next() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
}

qint64 SystemClock::monotonicMs() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

double SystemClock::secondsSinceMidnight() {
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

} // namespace platform
