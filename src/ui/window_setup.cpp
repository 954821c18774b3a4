#include "ui/window_setup.h"
#include "shell/path_helpers.h"
#include "shell/startup.h"
#include "ui/app_icon.h"
#include "ui/pointer.h"

#include <QWidget>

namespace ui {

void setUpWorkingWindow(QWidget& window, WindowPointer& pointer, const QString& appFolder) {
    shell::CenterForm(window);
    window.setWindowTitle(QStringLiteral("Ondavell"));
    window.setWindowIcon(applicationIcon());
    const QString cursorFile = appFolder + QStringLiteral("/HAND-M.CUR");
    if (shell::FileExists(cursorFile))
        pointer.loadCustomImage(cursorFile);
}

} // namespace ui
