#include "convert/source_file.h"

#include <QFile>
#include <array>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace convert {

std::optional<OpenedSource> OpenedSource::open(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    // No O_CLOEXEC: ffmpeg, started while this is open, reads it through /dev/fd.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return std::nullopt;
    }
    return OpenedSource(descriptor);
}

OpenedSource::OpenedSource(OpenedSource&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

OpenedSource::~OpenedSource() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

QString OpenedSource::pathForTool() const {
    return QStringLiteral("/dev/fd/%1").arg(descriptor_);
}

std::optional<double> OpenedSource::declaredSeconds() const {
    // "fLaC", then the stream information block: its header, then 34 bytes.
    std::array<unsigned char, 42> head{};
    if (::pread(descriptor_, head.data(), head.size(), 0) != ssize_t(head.size()) ||
        QByteArray(reinterpret_cast<const char*>(head.data()), 4) != "fLaC" ||
        (head[4] & 0x7F) != 0)
        return std::nullopt;
    const unsigned char* info = head.data() + 8;
    const quint32 sampleRate =
        (quint32(info[10]) << 12) | (quint32(info[11]) << 4) | (info[12] >> 4);
    const quint64 samples = (quint64(info[13] & 0x0F) << 32) | (quint64(info[14]) << 24) |
                            (quint64(info[15]) << 16) | (quint64(info[16]) << 8) | info[17];
    if (sampleRate == 0 || samples == 0) // 0 samples: the length was not known when written
        return std::nullopt;
    return double(samples) / sampleRate;
}

} // namespace convert
