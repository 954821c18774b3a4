#pragma once
// Forced colours that the style really shows. A style may paint a control's face in
// colours of its own, or its caption: a colour the design forces on one of them is
// kept only where the caption then reads on what is really painted.

#include <QPalette>
#include <QRect>
#include <functional>
#include <initializer_list>

class QWidget;

namespace ui {

class CaptionVerdicts;

// The contrast ratio of two colours (1 to 21), by their relative luminance.
double contrastRatio(const QColor& a, const QColor& b);

// The strongest contrast between the widget drawn with its caption and drawn without it
// (`showCaption` puts it on and takes it off), within `area` when one is given: the
// caption against its ground. A caption that is not drawn measures 1.
double captionContrast(QWidget& widget, const std::function<void(bool)>& showCaption,
                       const QRect& area = {});

// Whether the style draws a caption of the widget's kind (a push button, check box, frame,
// progress bar or list header) at 4.5:1 or more on its ground, in these colours and the
// widget's font. Some styles paint faces of their own, or fade captions on purpose. A look
// measured once, in this start or an earlier one (`verdicts`; by default those of the
// user's cache folder), is not measured again.
bool showsCaptionReadably(const QWidget& widget, QPalette colours);
bool showsCaptionReadably(const QWidget& widget, QPalette colours, CaptionVerdicts& verdicts);

// Sets the design's white `ground` with black `text` on the widget when the style shows a
// caption of the widget's kind readably in them; else the theme's own colours for both
// (and for the window text, which some styles draw captions in), so the style paints both.
void paintDarkOnWhiteWhereShown(QWidget& widget, QPalette::ColorRole ground,
                                QPalette::ColorRole text);

// Black or white text in `text`, whichever reads better on `ground`, where the widget's
// colours give that pair less than 4.5:1 (a theme's white on a mid-blue selection).
void keepTextReadableOn(QWidget& widget, QPalette::ColorRole ground, QPalette::ColorRole text);

// The theme's own colours in these roles, in place of any the widget takes from the window.
void useThemeColours(QWidget& widget, std::initializer_list<QPalette::ColorRole> roles);

} // namespace ui
