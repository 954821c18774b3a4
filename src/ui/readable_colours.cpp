/*
 * Decides whether the current style draws a control's caption readably in given colours. It
 * renders a bare control of the same kind twice, once with a sample caption and once without, and
 * compares the two grabs by contrast ratio. The verdict is keyed by a hash of everything that
 * shapes the drawing and kept in a CaptionVerdicts store, so each look is drawn only once. The
 * setters then keep the forced colours or fall back to the theme's. contrastRatio and
 * keepTextReadableOn work on palette colours alone, without drawing.
 */
#include "ui/readable_colours.h"
#include "ui/caption_verdicts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <array>
#include <cmath>
#include <memory>

namespace ui {

namespace {

// The lowest ratio counted as readable; both the caption check and keepTextReadableOn compare
// against it.
constexpr double kReadable = 4.5;

double linearChannel(double c) {
    // Turns a gamma-encoded channel in 0..1 into linear light: a straight line below the
    // threshold, a 2.4 power curve above it. For example, 0.5 gives about 0.214.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Green weighs most; white gives 1.0 and black 0.0.
double luminance(const QColor& colour) {
    return 0.2126 * linearChannel(colour.redF()) + 0.7152 * linearChannel(colour.greenF()) +
           0.0722 * linearChannel(colour.blueF());
}

// A pixel's luminance, its channels looked up: a caption's pixels are measured at start-up.
double luminance(QRgb pixel) {
    // The 256 channel values are linearised once, on the first call, because captionContrast calls
    // this for every pixel the caption changes.
    static const std::array<double, 256> linear = [] {
        std::array<double, 256> table{};
        for (int value = 0; value < 256; ++value)
            table[value] = linearChannel(value / 255.0);
        return table;
    }();
    return 0.2126 * linear[qRed(pixel)] + 0.7152 * linear[qGreen(pixel)] +
           0.0722 * linear[qBlue(pixel)];
}

// Argument order does not matter. The 0.05 offsets keep black from dividing by zero, so white on
// black gives 1.05 / 0.05 = 21 and two equal colours give 1.
double contrastOf(double la, double lb) {
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A bare control of the widget's kind that shows a caption (in `shown`, which `owner`
// holds), with a switch for it; none for a kind whose ground the widget itself paints.
struct Twin {
    // `shown` may be a child of `owner` (a tree widget's header), so deleting the owner also takes
    // the shown part.
    std::unique_ptr<QWidget> owner;
    QWidget* shown = nullptr;
    std::function<void(bool)> showCaption;
};

// Fits any kind whose caption goes through one QString setter. The switch sets a sample text or
// clears it, so the two grabs differ only by the caption.
template <class Kind> Twin twinWithText(void (Kind::*setText)(const QString&)) {
    auto* made = new Kind;
    return {std::unique_ptr<QWidget>(made), made, [made, setText](bool on) {
                (made->*setText)(on ? QStringLiteral("Ondavell") : QString());
            }};
}

// Kinds are matched by qobject_cast, so a subclass of one of them gets a twin of its base kind.
Twin twinOf(const QWidget& widget) {
    if (qobject_cast<const QCheckBox*>(&widget))
        return twinWithText<QCheckBox>(&QCheckBox::setText);
    if (qobject_cast<const QPushButton*>(&widget))
        return twinWithText<QPushButton>(&QPushButton::setText);
    if (qobject_cast<const QGroupBox*>(&widget))
        return twinWithText<QGroupBox>(&QGroupBox::setTitle);
    if (qobject_cast<const QProgressBar*>(&widget)) {
        Twin twin = twinWithText<QProgressBar>(&QProgressBar::setFormat);
        // Set to 0, its minimum, so the bar has a value and no filled part that would change
        // pixels besides the caption.
        static_cast<QProgressBar*>(twin.shown)->setValue(0);
        return twin;
    }
    // A header is measured inside a tree widget. The header is the part that is grabbed, and the
    // switch sets or clears its single column label.
    if (qobject_cast<const QHeaderView*>(&widget)) {
        auto* list = new QTreeWidget;
        return {std::unique_ptr<QWidget>(list), list->header(), [list](bool on) {
                    list->setHeaderLabel(on ? QStringLiteral("Ondavell") : QString());
                }};
    }
    // Any other kind gets an empty twin with no owner.
    return {};
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    return contrastOf(luminance(a), luminance(b));
}

double captionContrast(QWidget& widget, const std::function<void(bool)>& showCaption,
                       const QRect& area) {
    // The default, invalid area means the whole widget.
    const QRect inside = area.isValid() ? area : widget.rect();
    // Both grabs become RGB32, so each pixel is one QRgb and the images compare value by value.
    // The caption stays on after the second grab.
    showCaption(false);
    const QImage blank = widget.grab(inside).toImage().convertToFormat(QImage::Format_RGB32);
    showCaption(true);
    const QImage shown = widget.grab(inside).toImage().convertToFormat(QImage::Format_RGB32);
    // Starts at 1, the ratio of equal colours, so a caption that changes no pixel measures 1.
    double most = 1.0;
    // Only pixels the caption changed are measured, each against the same pixel without it. The
    // strongest pair wins, so faint antialiased edges do not pull the result down: a black core
    // pixel on white still yields 21.
    for (int y = 0; y < shown.height(); ++y) {
        const auto* withCaption = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const auto* without = reinterpret_cast<const QRgb*>(blank.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x)
            if (withCaption[x] != without[x])
                most = std::max(most, contrastOf(luminance(withCaption[x]), luminance(without[x])));
    }
    return most;
}

// The shared store is made on the first call and never deleted.
bool showsCaptionReadably(const QWidget& widget, QPalette colours) {
    // Read as the first control asks, when the application's look is set.
    static auto* const verdicts = new CaptionVerdicts(captionVerdictsFile(), applicationLook());
    return showsCaptionReadably(widget, std::move(colours), *verdicts);
}

bool showsCaptionReadably(const QWidget& widget, QPalette colours, CaptionVerdicts& verdicts) {
    // A window's controls of one kind mostly share their colours and font: each look is
    // drawn and measured once.
    QByteArray look = widget.style()->name().toUtf8() + widget.metaObject()->className() +
                      widget.font().key().toUtf8() + ' ' +
                      QByteArray::number(widget.devicePixelRatioF()) + ' ' +
                      QByteArray::number(widget.backgroundRole()) +
                      QByteArray::number(widget.autoFillBackground());
    // The Active and Inactive colours of every role join the key as hex rgba values; Disabled
    // colours are not part of it.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            look += QByteArray::number(colours.color(group, QPalette::ColorRole(role)).rgba(), 16);
    // The key is reduced to a fixed-length hex digest, the form in which verdicts are stored and
    // looked up.
    look = QCryptographicHash::hash(look, QCryptographicHash::Sha1).toHex();
    if (const std::optional<bool> known = verdicts.find(look))
        return *known;
    Twin twin = twinOf(widget);
    // A kind without a twin counts as readable without measuring, and nothing is remembered for
    // it.
    if (!twin.owner)
        return true;
    // Marks every role as explicitly set, so the twin keeps exactly these colours rather than
    // taking any from the application palette.
    colours.setResolveMask(~QPalette::ResolveMask(0));
    twin.owner->setPalette(colours);
    twin.owner->setFont(widget.font());
    // The copied background settings decide whether the palette's ground or the style's own face
    // lies under the caption.
    twin.shown->setBackgroundRole(widget.backgroundRole());
    twin.shown->setAutoFillBackground(widget.autoFillBackground());
    // Each part gets its size hint but at least 160 by 28, since the hint is taken with no caption
    // set and must still leave room for one.
    for (QWidget* sized : {twin.owner.get(), twin.shown})
        sized->resize(sized->sizeHint().expandedTo(QSize(160, 28)));
    // The twin is drawn by grab without ever being shown.
    const bool readable = captionContrast(*twin.shown, twin.showCaption) >= kReadable;
    verdicts.remember(look, readable);
    return readable;
}

void paintDarkOnWhiteWhereShown(QWidget& widget, QPalette::ColorRole ground,
                                QPalette::ColorRole text) {
    QPalette colours = widget.palette();
    colours.setColor(ground, Qt::white);
    colours.setColor(text, Qt::black);
    // Only the forced pair is tested; when it fails, the theme's colours come back for ground,
    // text and window text.
    if (showsCaptionReadably(widget, colours))
        widget.setPalette(colours);
    else
        useThemeColours(widget, {ground, text, QPalette::WindowText});
}

void keepTextReadableOn(QWidget& widget, QPalette::ColorRole ground, QPalette::ColorRole text) {
    QPalette colours = widget.palette();
    // Each group is judged on its own, so only groups below 4.5:1 get a new text colour.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor under = colours.color(group, ground);
        if (contrastRatio(under, colours.color(group, text)) >= kReadable)
            continue;
        // For example, on a ground of luminance 0.2, black gives 0.25 / 0.05 = 5 and white gives
        // 1.05 / 0.25 = 4.2, so black is chosen; a tie also goes to black.
        const bool darkReads = contrastRatio(under, Qt::black) >= contrastRatio(under, Qt::white);
        colours.setColor(group, text, darkReads ? Qt::black : Qt::white);
    }
    widget.setPalette(colours);
}

void useThemeColours(QWidget& widget, std::initializer_list<QPalette::ColorRole> roles) {
    QPalette colours = widget.palette();
    // The application's palette for this widget's class, not the colours it inherits from its
    // parents.
    const QPalette theme = QApplication::palette(&widget);
    for (QPalette::ColorRole role : roles)
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            colours.setColor(group, role, theme.color(group, role));
    widget.setPalette(colours);
}

} // namespace ui
