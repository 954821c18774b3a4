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
// goes by the client size alone. By the time the window is first exposed its frame is
// known: it is centred again then, by its outer frame, once.
class CentreWhenFramed : public QObject {
  public:
    explicit CentreWhenFramed(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWindow* handle = window_.windowHandle();
        if (watched == &window_ && event->type() == QEvent::Show && handle) {
            handle->installEventFilter(this);
        } else if (watched == handle && event->type() == QEvent::Expose && handle->isExposed()) {
            centreWindow(window_);
            deleteLater();
        }
        return false;
    }

  private:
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
