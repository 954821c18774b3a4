#include "convert/source_file.h"
#include "convert/flac_metadata.h"
#include "shell/handed_files.h"

#include <QByteArray>
#include <QFile>
#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace convert {

namespace {

const QByteArray kFlacMarker = QByteArrayLiteral("fLaC");
// How far into a file junk before its stream is looked through.
constexpr qint64 kJunkLookedThrough = 64 * 1024;

// The size of an ID3v2 tag at the file's start, header and footer included; 0 without.
qint64 leadingTagBytes(const QByteArray& head) {
    if (head.size() < 10 || !head.startsWith("ID3"))
        return 0;
    qint64 size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (quint8(head.at(i)) & 0x7F);
    const bool footer = (quint8(head.at(5)) & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

} // namespace

OpenedSource::OpenedSource(int descriptor) : descriptor_(descriptor) {
    // Most files begin with their stream, or with a tag right before it: only a file
    // that does neither is looked through further.
    // A marker inside the tag is the tag's text, not a stream.
    const QByteArray head = readFileBytes(descriptor_, 0, 10);
    const qint64 tagBytes = leadingTagBytes(head);
    if (head.startsWith(kFlacMarker))
        streamOffset_ = 0;
    else if (tagBytes > 0 && readFileBytes(descriptor_, tagBytes, 4) == kFlacMarker)
        streamOffset_ = tagBytes;
    else if (const qsizetype found =
                 readFileBytes(descriptor_, tagBytes, kJunkLookedThrough).indexOf(kFlacMarker);
             found >= 0)
        streamOffset_ = tagBytes + found;
}

std::optional<OpenedSource> OpenedSource::open(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    shell::HandedFile handed = shell::openHandedFile(path);
    const int descriptor =
        handed.file.descriptor() < 0 ? -1 : ::fcntl(handed.file.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0)
        return std::nullopt;
    OpenedSource opened(descriptor);
    opened.status_ = handed.status;
    return opened;
}

OpenedSource::OpenedSource(OpenedSource&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), streamOffset_(other.streamOffset_),
      status_(other.status_) {}

OpenedSource::~OpenedSource() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

QString OpenedSource::pathForTool() const {
    return QStringLiteral("/dev/fd/%1").arg(descriptor_);
}

std::optional<FlacMetadata> OpenedSource::metadata() const {
    if (!streamOffset_)
        return std::nullopt;
    return readFlacMetadata(descriptor_, *streamOffset_);
}

std::optional<double> OpenedSource::declaredSeconds() const {
    // "fLaC", then the stream information block: its header, then 34 bytes.
    if (!streamOffset_)
        return std::nullopt;
    const QByteArray block = readFileBytes(descriptor_, *streamOffset_, 42);
    if (block.size() != 42 || (quint8(block.at(4)) & 0x7F) != 0)
        return std::nullopt;
    const auto info = [&block](int i) { return quint64(quint8(block.at(8 + i))); };
    const quint64 sampleRate = (info(10) << 12) | (info(11) << 4) | (info(12) >> 4);
    const quint64 samples = ((info(13) & 0x0F) << 32) | (info(14) << 24) | (info(15) << 16) |
                            (info(16) << 8) | info(17);
    if (sampleRate == 0 || samples == 0) // 0 samples: the length was not known when written
        return std::nullopt;
    return double(samples) / double(sampleRate);
}

} // namespace convert
