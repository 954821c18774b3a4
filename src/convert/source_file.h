#pragma once
// A source as ffmpeg reads it: opened by the run itself, without blocking, and checked to
// be a regular file once open, so that what was checked is what the tool reads even when
// the name is swapped for a FIFO or a device meanwhile.

#include "convert/flac_metadata.h"

#include <QString>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace convert {

class OpenedSource {
  public:
    // Opens `path` for reading without blocking (a FIFO with no writer does not hold the
    // run up) and keeps it only when the open file is a regular file; a link is followed
    // only when it is the user's own. The file is closed to every child but the one it is
    // handed to.
    static std::optional<OpenedSource> open(const QString& path);

    OpenedSource(OpenedSource&& other) noexcept;
    OpenedSource& operator=(OpenedSource&&) = delete;
    OpenedSource(const OpenedSource&) = delete;
    ~OpenedSource();

    int descriptor() const { return descriptor_; }
    // Its permissions: a result is readable by no more people than its source.
    mode_t mode() const { return status_.st_mode; }
    // Its size and modification time as opened.
    const struct stat& status() const { return status_; }
    // The open file as a path a child process can read: /dev/fd/<n>.
    QString pathForTool() const;
    // Whether the file holds a FLAC stream: "fLaC" at its start, after an ID3v2 tag, or
    // after a few bytes of something else (never inside that tag).
    bool holdsFlacStream() const { return streamOffset_.has_value(); }
    // The length the source declares (a FLAC file's stream information), in seconds.
    std::optional<double> declaredSeconds() const;
    // The tags and pictures of its FLAC stream; nothing without one.
    std::optional<FlacMetadata> metadata() const;

  private:
    explicit OpenedSource(int descriptor);
    int descriptor_ = -1;
    std::optional<qint64> streamOffset_; // where "fLaC" is
    struct stat status_ {};
};

} // namespace convert
