#pragma once
// Start-up helpers shared by the windows: centring, the optional skin, and the
// occasional visit to the maker's home page.

#include "platform/platform.h"

#include <QString>

class QWidget;

namespace shell {

class SkinFramework;

inline const QString kHomePage = QStringLiteral("https://www.brastovel.com/");

// Centres the window's outer frame on its screen.
void centreWindow(QWidget& window);

// Turns the window and its option buttons, check boxes, frames and labels to the
// button-face colour.
void paintButtonFace(QWidget& window);

// With the skin file "<app>/x/o.cjs" present: button-face backgrounds, then the skin
// component loads the file, sets apply-option bit 1, switches its two options on and
// is applied to the window. Without it nothing happens.
void applySkin(QWidget& window, SkinFramework& skin, const QString& appFolder);

// About one start in a hundred (a draw of exactly 7 from 1..100) opens the home page.
// Never blocks and never shows anything when the launch fails.
void openHomePageByChance(platform::RandomSource& random, platform::Clock& clock,
                          platform::Shell& shell);

} // namespace shell
