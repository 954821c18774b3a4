#pragma once

#include <thread>

namespace platform {

// Starts reading the system's font configuration on a thread of its own while the
// application connects to the display; join the thread before the first caption is
// measured, which then finds the configuration read.
std::jthread readFontConfigurationAhead();

} // namespace platform
