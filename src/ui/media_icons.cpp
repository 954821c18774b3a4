#include "ui/media_icons.h"
#include "ui/readable_colours.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace ui {

namespace {

const char* const kKindProperty = "mediaIconKind";

// The glyph on a 16-unit square, filled in one colour.
void drawGlyph(QPainter& painter, QStyle::StandardPixmap kind) {
    switch (kind) {
    case QStyle::SP_MediaPause:
        painter.drawRect(QRectF(3.5, 2.5, 3.5, 11));
        painter.drawRect(QRectF(9, 2.5, 3.5, 11));
        break;
    case QStyle::SP_MediaStop:
        painter.drawRect(QRectF(3, 3, 10, 10));
        break;
    default:
        painter.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(13.5, 8), QPointF(4, 14)}));
        break;
    }
}

QIcon drawnIcon(QStyle::StandardPixmap kind, const QColor& colour) {
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(side / 16.0, side / 16.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        drawGlyph(painter, kind);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Whether the icon is seen on `face` at the size the button shows it: a tenth of its
// square or more stands out at 3:1. A theme's icon that reads at 32 px may lose its marks
// at 16, and a stray pixel of an outline is no icon a user sees.
bool seenOn(const QIcon& icon, const QColor& face, const QSize& size, qreal pixelRatio) {
    QImage shown(size * pixelRatio, QImage::Format_RGB32);
    shown.setDevicePixelRatio(pixelRatio);
    shown.fill(face);
    QPainter painter(&shown);
    icon.paint(&painter, QRect(QPoint(), size));
    painter.end();
    qsizetype standingOut = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            standingOut += contrastRatio(shown.pixelColor(x, y), face) >= 3.0;
    return standingOut * 10 >= qsizetype(shown.width()) * shown.height();
}

// The style's own icon where it is seen on every face the button shows (an auto-raised
// button shows the window's ground at rest and its own face under the pointer), else the
// glyph drawn in the text colour for the ground.
void redraw(QToolButton& button) {
    const auto kind = QStyle::StandardPixmap(button.property(kKindProperty).toInt());
    const QIcon own = button.style()->standardIcon(kind, nullptr, &button);
    const QPalette& colours = button.palette();
    const QColor ground = colours.color(button.autoRaise() ? QPalette::Window : QPalette::Button);
    const bool seen =
        seenOn(own, ground, button.iconSize(), button.devicePixelRatioF()) &&
        seenOn(own, colours.color(QPalette::Button), button.iconSize(), button.devicePixelRatioF());
    const QColor glyph =
        colours.color(button.autoRaise() ? QPalette::WindowText : QPalette::ButtonText);
    button.setIcon(seen ? own : drawnIcon(kind, glyph));
}

class RedrawOnColourChange : public QObject {
  public:
    explicit RedrawOnColourChange(QToolButton& button) : QObject(&button), button_(button) {
        button.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            redraw(button_);
        return false;
    }

  private:
    QToolButton& button_;
};

} // namespace

void setMediaIcon(QToolButton& button, QStyle::StandardPixmap kind) {
    if (!button.property(kKindProperty).isValid())
        new RedrawOnColourChange(button);
    button.setProperty(kKindProperty, int(kind));
    redraw(button);
}

} // namespace ui
