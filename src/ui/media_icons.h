#pragma once
// The player's play, pause and stop icons: the style's own where they are seen at the size
// the button shows them on the ground it sits on, else drawn in the text colour for that
// ground, so they show in light, dark and high-contrast themes alike.

#include <QStyle>

class QToolButton;

namespace ui {

// Gives the button the icon of `kind` (SP_MediaPlay, SP_MediaPause or SP_MediaStop), drawn
// again whenever its colours or style change.
void setMediaIcon(QToolButton& button, QStyle::StandardPixmap kind);

} // namespace ui
