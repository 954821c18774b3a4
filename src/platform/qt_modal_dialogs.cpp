#include "platform/qt_modal_dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace platform {

QtModalDialogs::QtModalDialogs() {
    // A closing modal dialog unblocks the windows it held and hides itself.
    QApplication::instance()->installEventFilter(this);
}

bool QtModalDialogs::open() const {
    return QApplication::activeModalWidget() != nullptr;
}

void QtModalDialogs::whenClosed(QObject* context, std::function<void()> then) {
    waiting_.push_back(Waiting{context, std::move(then)});
    checkSoon();
}

bool QtModalDialogs::eventFilter(QObject*, QEvent* event) {
    if (!waiting_.empty() &&
        (event->type() == QEvent::WindowUnblocked || event->type() == QEvent::Hide))
        checkSoon();
    return false;
}

void QtModalDialogs::checkSoon() {
    // Looked at from the event loop, once the dialog has left Qt's list of modal ones.
    if (std::exchange(checkPending_, true))
        return;
    QTimer::singleShot(0, this, [this] {
        checkPending_ = false;
        release();
    });
}

void QtModalDialogs::release() {
    // What is released may open a dialog of its own (a message box): the rest then
    // waits for that one too.
    while (!waiting_.empty() && !open()) {
        const Waiting next = waiting_.front();
        waiting_.erase(waiting_.begin());
        if (next.context)
            next.then();
    }
}

} // namespace platform
