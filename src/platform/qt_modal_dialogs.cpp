#include "platform/qt_modal_dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace platform {

bool QtModalDialogs::open() const {
    return QApplication::activeModalWidget() != nullptr;
}

void QtModalDialogs::whenClosed(QObject* context, std::function<void()> then) {
    // Only while something waits are the program's events watched: a closing modal
    // dialog unblocks the windows it held and hides itself.
    if (waiting_.empty())
        QApplication::instance()->installEventFilter(this);
    waiting_.push_back(Waiting{context, std::move(then)});
    checkSoon();
}

bool QtModalDialogs::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::WindowUnblocked || event->type() == QEvent::Hide)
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
    if (waiting_.empty())
        QApplication::instance()->removeEventFilter(this);
}

} // namespace platform
