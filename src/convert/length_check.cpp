/*
 * Measures the converted file's MPEG audio and returns a note when it falls short of the source's
 * declared length.
 */
#include "convert/length_check.h"
#include "convert/mpeg_frames.h"

namespace convert {

std::optional<QString> shortResultNote(std::optional<double> declaredSeconds,
                                       const QString& convertedPath) {
    if (!declaredSeconds)
        return std::nullopt;
    constexpr double kLeewaySeconds = 1.0;
    constexpr double kLeewayShare = 0.02;
    const double played = mpegAudioSeconds(convertedPath);
    const double missing = *declaredSeconds - played;
    // A shortfall is told only when it exceeds both leeways: 5.00 s declared and 0.42 s played
    // leaves 4.58 s missing, above 1 s and above 0.10 s.
    if (missing <= kLeewaySeconds || missing <= kLeewayShare * *declaredSeconds)
        return std::nullopt;
    return QStringLiteral("plays %1 s of the %2 s its source declares; the source may be cut off")
        .arg(played, 0, 'f', 2)
        .arg(*declaredSeconds, 0, 'f', 2);
}

} // namespace convert
