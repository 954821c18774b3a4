/*
 * Reseeds the random source from the time of day, then opens the home page on one draw only.
 */
#include "shell/startup.h"
#include <QUrl>

#include <cmath>

namespace shell {

void openHomePageByChance(platform::RandomSource& random, platform::Clock& clock,
                          platform::Shell& shell) {
    random.reseedFromTimeOfDay(clock.secondsSinceMidnight());
    // A draw of 0.064 gives floor(6.4) + 1 = 7.
    const int n = static_cast<int>(std::floor(random.next() * 100.0)) + 1;
    if (n == 7)
        shell.openUrl(QUrl(kHomePage));
}

} // namespace shell
