#pragma once
// The Qt implementations of the platform interfaces that need no display: the settings
// file, randomness, the clock and starting programs.

#include "platform/platform.h"

#include <QString>
#include <map>
#include <random>

namespace platform {

// INI file in the user's config folder; every write is synced to disk at once. A
// settings file that is not a regular file (a FIFO, a device, a folder) counts as
// absent and is never opened: values written meanwhile last for this run only.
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
    std::map<QString, QString> unsaved_;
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
    StartResult start(const QString& program, const QStringList& arguments,
                      int handedDescriptor = -1) override;
    std::pair<StartResult, StartResult> startPiped(const QString& first,
                                                   const QStringList& firstArguments,
                                                   int handedDescriptor, const QString& second,
                                                   const QStringList& secondArguments) override;
};

} // namespace platform
