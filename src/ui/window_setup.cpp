#include "ui/window_setup.h"
#include "shell/path_helpers.h"
#include "ui/app_icon.h"
#include "ui/pointer.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace ui {

void centreWindow(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    QSize outer = window.frameGeometry().size();
    if (!window.isVisible() || outer.isEmpty())
        outer = window.size();
    const int left = area.x() + (area.width() - outer.width()) / 2;
    const int top = area.y() + (area.height() - outer.height()) / 2;
    window.move(left, top);
}

namespace {

// Before a window is first shown the window system has not framed it yet, so centring
// goes by the client size alone. Once shown, the window manager frames it a moment later
// (a busy one after the first expose): it is centred again by its outer frame as soon as
// the frame is known, once, and never after the user has taken the window in hand.
class CentreWhenFramed : public QObject {
  public:
    explicit CentreWhenFramed(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWindow* handle = window_.windowHandle();
        switch (event->type()) {
        case QEvent::Show:
            if (watched == &window_ && handle)
                handle->installEventFilter(this);
            break;
        case QEvent::Expose:
        case QEvent::Move:
            if (window_.isVisible() && framed()) {
                centreWindow(window_);
                deleteLater();
            } else if (watched == handle && event->type() == QEvent::Expose) {
                centreWindow(window_); // no frame yet, or no window manager at all
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            deleteLater();
            break;
        default:
            break;
        }
        return false;
    }

  private:
    bool framed() const {
        const QSize frame = window_.frameGeometry().size() - window_.size();
        return frame.width() >= 0 && frame.height() > 0 && frame.width() <= 64 &&
               frame.height() <= 128;
    }

    QWidget& window_;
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
