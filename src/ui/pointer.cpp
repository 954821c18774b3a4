#include "ui/pointer.h"
#include "ui/picture_files.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>
#include <QtEndian>
#include <algorithm>

std::optional<QCursor> loadCursorFile(const QString& path) {
    QByteArray head;
    QImage image = ui::readPictureFile(path, "cur", &head);
    if (image.isNull())
        image = ui::readPictureFile(path, "ico");
    if (image.isNull())
        return std::nullopt;
    int hotX = 0;
    int hotY = 0;
    // A cursor file (type 2) keeps the hotspot in the first directory entry.
    if (head.size() >= 22 && qFromLittleEndian<quint16>(head.constData() + 2) == 2) {
        hotX = qFromLittleEndian<quint16>(head.constData() + 10);
        hotY = qFromLittleEndian<quint16>(head.constData() + 12);
    }
    hotX = qBound(0, hotX, image.width() - 1);
    hotY = qBound(0, hotY, image.height() - 1);
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

WindowPointer::WindowPointer(QWidget& window) : QObject(&window), window_(window) {}

void WindowPointer::set(int value) {
    value_ = value;
    apply();
}

void WindowPointer::loadCustomImage(const QString& cursorFile) {
    custom_ = loadCursorFile(cursorFile);
    apply();
}

QCursor WindowPointer::shape() const {
    switch (value_) {
    case pointer_value::kBusy:
        return QCursor(Qt::WaitCursor);
    case pointer_value::kCustom:
        return custom_.value_or(QCursor(Qt::ArrowCursor));
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

void WindowPointer::apply() {
    window_.setCursor(shape());
    if (value_ == pointer_value::kBusy)
        coverOwnCursors();
    else
        uncoverOwnCursors();
}

void WindowPointer::coverOwnCursors() {
    for (QWidget* child : window_.findChildren<QWidget*>()) {
        if (child->window() != &window_ || !child->testAttribute(Qt::WA_SetCursor) ||
            child->cursor().shape() == Qt::WaitCursor)
            continue;
        const auto known =
            std::find_if(covered_.begin(), covered_.end(),
                         [child](const auto& entry) { return entry.first == child; });
        // A control that changed its cursor while covered keeps the one it had before.
        if (known == covered_.end())
            covered_.emplace_back(child, child->cursor());
        child->setCursor(Qt::WaitCursor);
    }
}

void WindowPointer::uncoverOwnCursors() {
    for (auto& [child, own] : covered_) {
        // A control that dropped its cursor meanwhile inherits the window's again.
        if (child && child->testAttribute(Qt::WA_SetCursor) &&
            child->cursor().shape() == Qt::WaitCursor)
            child->setCursor(own);
    }
    covered_.clear();
}

void WindowPointer::addPart(QWidget* widget, int wanted) {
    parts_.insert(widget, wanted);
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

void WindowPointer::watch(std::initializer_list<QWidget*> buttons,
                          std::initializer_list<QWidget*> plainParts) {
    for (QWidget* widget : buttons)
        addPart(widget, pointer_value::kCustom);
    for (QWidget* widget : plainParts) {
        addPart(widget, pointer_value::kDefault);
        if (qobject_cast<QAbstractScrollArea*>(widget))
            for (QWidget* inner : widget->findChildren<QWidget*>())
                addPart(inner, pointer_value::kDefault);
    }
}

void WindowPointer::hover(int wanted) {
    if (value_ == pointer_value::kBusy)
        return;
    set(wanted);
}

bool WindowPointer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::Enter)
        return QObject::eventFilter(watched, event);
    if (value_ == pointer_value::kBusy) {
        // Controls may have set a cursor of their own since the operation began.
        coverOwnCursors();
        return QObject::eventFilter(watched, event);
    }
    const auto part = parts_.constFind(watched);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (part == parts_.cend() || !widget)
        return QObject::eventFilter(watched, event);
    // A move over a child control is that control's business: it reaches its parents too
    // when the child ignores it, or as the parent's Enter when the mouse jumps straight
    // onto the child.
    const QPoint at = static_cast<QSinglePointEvent*>(event)->position().toPoint();
    if (!widget->childAt(at))
        hover(*part);
    return QObject::eventFilter(watched, event);
}
