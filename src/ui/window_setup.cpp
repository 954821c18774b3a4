#include "ui/window_setup.h"
#include "shell/path_helpers.h"
#include "ui/app_icon.h"
#include "ui/pointer.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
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

// What a window not framed yet is taken to get when no window has been framed before: a
// title bar and thin borders.
constexpr QSize kFrameGuess(8, 40);

QSize frameExpected(const QWidget& window) {
    if (window.windowFlags() & Qt::FramelessWindowHint)
        return QSize(0, 0);
    const QSize own = frameAround(window);
    if (own.isValid())
        return own;
    return lastFrameSeen.isValid() ? lastFrameSeen : kFrameGuess;
}

const char* const kFitAreaName = "fitToScreenArea";

// A window that scrolls opens at its top, where its list is, whichever control holds the
// focus; it follows the focus only as the user moves it by key, so that the focus given
// back as a box closes, or given by the program, leaves the view where it was.
class ViewFollowsKeys : public QObject {
  public:
    ViewFollowsKeys(QWidget& window, QScrollArea& area) : QObject(&area), area_(area) {
        window.installEventFilter(this);
        for (QWidget* control : area.widget()->findChildren<QWidget*>())
            if (control->focusPolicy() != Qt::NoFocus)
                control->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == area_.parent() && !event->spontaneous())
            for (QScrollBar* bar : {area_.verticalScrollBar(), area_.horizontalScrollBar()})
                bar->setValue(bar->minimum());
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                reason == Qt::ShortcutFocusReason)
                area_.ensureWidgetVisible(static_cast<QWidget*>(watched));
        }
        return false;
    }

  private:
    QScrollArea& area_;
};

// Moves the window's controls into a scroll area over the whole window, on a ground of the
// designed size, keeping their places, their order under the Tab key and the window's
// colours.
QScrollArea* putControlsInScrollArea(QWidget& window, QSize designed) {
    QList<QWidget*> tabOrder;
    for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain())
        tabOrder << w;
    auto* ground = new QWidget;
    ground->setObjectName(QStringLiteral("designedGround"));
    ground->setFixedSize(designed);
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        const bool hidden = child->isHidden();
        child->setParent(ground);
        child->setHidden(hidden);
    }
    auto* area = new QScrollArea(&window);
    area->setObjectName(QLatin1String(kFitAreaName));
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    // The window's own ground shows through, as it did behind the controls.
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    area->setWidget(ground);
    ground->setAutoFillBackground(false);
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    new ViewFollowsKeys(window, *area);
    return area;
}

} // namespace

QSize roomOnScreen(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return screen->availableGeometry().size() - frameExpected(window);
}

void fitToScreen(QWidget& window) {
    auto* area =
        window.findChild<QScrollArea*>(QLatin1String(kFitAreaName), Qt::FindDirectChildrenOnly);
    const QSize designed = area ? area->widget()->size() : window.size();
    const QSize room = roomOnScreen(window);
    if (!area && designed.width() <= room.width() && designed.height() <= room.height())
        return;
    if (!area)
        area = putControlsInScrollArea(window, designed);
    // A scroll bar along one side takes room from the other.
    const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    QSize wanted = designed;
    if (designed.height() > room.height())
        wanted.rwidth() += bar;
    if (wanted.width() > room.width())
        wanted.rheight() += bar;
    const QSize fits = wanted.boundedTo(room);
    window.setFixedSize(fits);
    area->setGeometry(QRect(QPoint(), fits));
}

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
    // A window larger than the free area keeps its title bar on it.
    const QRect free = screen->availableGeometry();
    left = std::max(left, free.left());
    top = std::max(top, free.top());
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
            else if (frameAround(window_).isValid() && !frameCentred()) {
                // The frame is known now: the window may have to be made smaller for it.
                fitToScreen(window_);
                centreWindow(window_);
            } else if (frameAround(window_).isValid())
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
    fitToScreen(window);
    centreWindow(window);
    new CentreWhenFramed(window);
    window.setWindowTitle(QStringLiteral("Ondavell"));
    window.setWindowIcon(applicationIcon());
    const QString cursorFile = appFolder + QStringLiteral("/HAND-M.CUR");
    if (shell::fileExists(cursorFile))
        pointer.loadCustomImage(cursorFile);
}

} // namespace ui
