#pragma once
// The occasional visit to the maker's home page at start-up.

#include "platform/platform.h"

#include <QString>

namespace shell {

inline const QString kHomePage = QStringLiteral("https://www.brastovel.com/");

// About one start in a hundred (a draw of exactly 7 from 1..100) opens the home page.
// Never blocks and never shows anything when the launch fails.
void openHomePageByChance(platform::RandomSource& random, platform::Clock& clock,
                          platform::Shell& shell);

} // namespace shell
