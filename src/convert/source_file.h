#pragma once
// A source as ffmpeg reads it: opened by the run itself, without blocking, and checked to
// be a regular file once open, so that what was checked is what the tool reads even when
// the name is swapped for a FIFO or a device meanwhile.

#include <QString>
#include <optional>

namespace convert {

class OpenedSource {
  public:
    // Opens `path` for reading without blocking (a FIFO with no writer does not hold the
    // run up) and keeps it only when the open file is a regular file.
    static std::optional<OpenedSource> open(const QString& path);

    OpenedSource(OpenedSource&& other) noexcept;
    OpenedSource& operator=(OpenedSource&&) = delete;
    OpenedSource(const OpenedSource&) = delete;
    ~OpenedSource();

    // The open file as a path a child process can read: /dev/fd/<n>. The descriptor is
    // inherited by the tools started while this object lives.
    QString pathForTool() const;
    // The length the source declares (a FLAC file's stream information), in seconds.
    std::optional<double> declaredSeconds() const;

  private:
    explicit OpenedSource(int descriptor) : descriptor_(descriptor) {}
    int descriptor_ = -1;
};

} // namespace convert
