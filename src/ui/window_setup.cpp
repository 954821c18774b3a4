#include "ui/window_setup.h"
#include "shell/path_helpers.h"
#include "ui/app_icon.h"
#include "ui/pointer.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

namespace ui {

namespace {

// The frame the window manager last put around one of the program's windows: a window not
// framed yet will get the same.
QSize lastFrameSeen;

// What the window manager adds around a window: known once it has framed the window.
QSize frameAround(const QWidget& window) {
    if (!window.isVisible())
        return {};
    const QSize frame = window.frameGeometry().size() - window.size();
    const bool plausible =
        frame.width() >= 0 && frame.height() > 0 && frame.width() <= 64 && frame.height() <= 128;
    if (!plausible)
        return {};
    lastFrameSeen = frame;
    return frame;
}

} // namespace

void centreWindow(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // A framed window is placed by its frame; one not framed yet by its client area, which
    // goes where the frame it will get leaves it (borders alike on three sides, the title
    // bar above).
    const QSize own = frameAround(window);
    const bool framed = own.isValid();
    const QSize frame = framed ? own : lastFrameSeen.isValid() ? lastFrameSeen : QSize(0, 0);
    const QSize outer = window.size() + frame;
    int left = area.x() + (area.width() - outer.width()) / 2;
    int top = area.y() + (area.height() - outer.height()) / 2;
    if (!framed) {
        left += frame.width() / 2;
        top += frame.height() - frame.width() / 2;
    }
    window.move(left, top);
}

namespace {

// Before a window is first shown the window system has not framed it yet, so centring goes
// by the frame the program's other windows have (or the client size alone). Once shown, the
// window manager frames it a moment later, and the window system tells of the frame without
// any event: it is looked at until it is known (a few seconds at most), then the window is
// centred by it, once, and never after the user has taken the window in hand.
class CentreWhenFramed : public QObject {
  public:
    explicit CentreWhenFramed(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
        look_.setInterval(kLookMs);
        // The window manager may still move the frame after its first framing: the look
        // goes on until the frame stands centred.
        connect(&look_, &QTimer::timeout, this, [this] {
            if (++looks_ * kLookMs > kLongestMs)
                finish();
            else if (frameAround(window_).isValid() && !frameCentred())
                centreWindow(window_);
            else if (frameAround(window_).isValid())
                finish();
        });
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            look_.start();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            finish();
            break;
        default:
            break;
        }
        return false;
    }

  private:
    static constexpr int kLookMs = 20;

    bool frameCentred() const {
        const QRect area = window_.screen()->geometry();
        const QPoint off = window_.frameGeometry().center() - area.center();
        return std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1;
    }
    static constexpr int kLongestMs = 3000;

    void finish() {
        look_.stop();
        window_.removeEventFilter(this);
        deleteLater();
    }

    QWidget& window_;
    QTimer look_;
    int looks_ = 0;
};

} // namespace

void setUpWorkingWindow(QWidget& window, WindowPointer& pointer, const QString& appFolder) {
    centreWindow(window);
    new CentreWhenFramed(window);
    window.setWindowTitle(QStringLiteral("Ondavell"));
    window.setWindowIcon(applicationIcon());
    const QString cursorFile = appFolder + QStringLiteral("/HAND-M.CUR");
    if (shell::fileExists(cursorFile))
        pointer.loadCustomImage(cursorFile);
}

} // namespace ui
