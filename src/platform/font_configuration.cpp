#include "platform/font_configuration.h"

#include <fontconfig/fontconfig.h>

namespace platform {

std::jthread readFontConfigurationAhead() {
    // fontconfig makes its configuration once per process, for whoever asks first (Qt's
    // font database asks again and finds it made).
    return std::jthread([] { FcInit(); });
}

} // namespace platform
