#include "platform/qt_system.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTime>

namespace platform {

QtSettingsBackend::QtSettingsBackend(QString iniPath) : iniPath_(std::move(iniPath)) {}

QString QtSettingsBackend::fileFor(const QString& app) const {
    if (!iniPath_.isEmpty())
        return iniPath_;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + app + QLatin1String(".ini");
}

std::optional<QString> QtSettingsBackend::read(const QString& app, const QString& section,
                                               const QString& key) {
    QSettings store(fileFor(app), QSettings::IniFormat);
    store.beginGroup(section);
    if (!store.contains(key))
        return std::nullopt;
    return store.value(key).toString();
}

void QtSettingsBackend::write(const QString& app, const QString& section, const QString& key,
                              const QString& value) {
    QSettings store(fileFor(app), QSettings::IniFormat);
    store.beginGroup(section);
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
