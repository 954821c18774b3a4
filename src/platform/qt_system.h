#pragma once
// The Qt implementations of the platform interfaces that need no display: the settings
// file, randomness, the clock and starting programs.

#include "platform/platform.h"

#include <QString>
#include <random>

namespace platform {

// INI file in the user's config folder; every write is synced to disk at once.
class QtSettingsBackend : public SettingsBackend {
  public:
    // An empty path means the per-user location ($XDG_CONFIG_HOME/<app>.ini).
    explicit QtSettingsBackend(QString iniPath = {});
    std::optional<QString> read(const QString& app, const QString& section,
                                const QString& key) override;
    void write(const QString& app, const QString& section, const QString& key,
               const QString& value) override;

  private:
    QString fileFor(const QString& app) const;
    QString iniPath_;
};

class StdRandomSource : public RandomSource {
  public:
    StdRandomSource();
    void reseedFromTimeOfDay(double secondsSinceMidnight) override;
    double next() override;

  private:
    std::mt19937_64 engine_;
};

class SystemClock : public Clock {
  public:
    qint64 monotonicMs() override;
    double secondsSinceMidnight() override;
};

class QtProcessStarter : public ProcessStarter {
  public:
    StartResult start(const QString& program, const QStringList& arguments) override;
};

} // namespace platform
