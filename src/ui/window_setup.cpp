#include "ui/window_setup.h"
#include "shell/path_helpers.h"
#include "shell/startup.h"
#include "ui/app_icon.h"
#include "ui/pointer.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace ui {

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
            shell::centreWindow(window_);
            deleteLater();
        }
        return false;
    }

  private:
    QWidget& window_;
};

} // namespace

void setUpWorkingWindow(QWidget& window, WindowPointer& pointer, const QString& appFolder) {
    shell::centreWindow(window);
    new CentreWhenFramed(window);
    window.setWindowTitle(QStringLiteral("Ondavell"));
    window.setWindowIcon(applicationIcon());
    const QString cursorFile = appFolder + QStringLiteral("/HAND-M.CUR");
    if (shell::fileExists(cursorFile))
        pointer.loadCustomImage(cursorFile);
}

} // namespace ui
