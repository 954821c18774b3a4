#pragma once
// A cut-off source (a truncated FLAC file) converts into a short file without any tool
// failing: the result is kept, as the bare tools keep it, but the shortfall is told.

#include <QString>
#include <optional>

namespace convert {

// When the converted file plays more than a second, and more than 2 %, shorter than the
// length its source declares: a few words saying so ("plays 0.42 s of the 5.00 s its
// source declares"). Nothing without a declared length.
std::optional<QString> shortResultNote(std::optional<double> declaredSeconds,
                                       const QString& convertedPath);

} // namespace convert
