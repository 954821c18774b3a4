#include "ui/pointer.h"

#include <QEvent>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>
#include <QtEndian>

std::optional<QCursor> loadCursorFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(22);
    file.close();
    QImageReader reader(path, "cur");
    QImage image = reader.read();
    if (image.isNull()) {
        QImageReader asIcon(path, "ico");
        image = asIcon.read();
    }
    if (image.isNull())
        return std::nullopt;
    int hotX = 0;
    int hotY = 0;
    // A cursor file (type 2) keeps the hotspot in the first directory entry.
    if (head.size() >= 22 && qFromLittleEndian<quint16>(head.constData() + 2) == 2) {
        hotX = qFromLittleEndian<quint16>(head.constData() + 10);
        hotY = qFromLittleEndian<quint16>(head.constData() + 12);
    }
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

WindowPointer::WindowPointer(QWidget& window) : QObject(&window), window_(window) {}

void WindowPointer::set(int value) {
    value_ = value;
    apply();
}

void WindowPointer::loadCustomImage(const QString& cursorFile) {
    custom_ = loadCursorFile(cursorFile);
}

QCursor WindowPointer::shape() const {
    switch (value_) {
    case pointer_value::kBusy: return QCursor(Qt::WaitCursor);
    case pointer_value::kCustom: return custom_.value_or(QCursor(Qt::ArrowCursor));
    default: return QCursor(Qt::ArrowCursor);
    }
}

void WindowPointer::apply() { window_.setCursor(shape()); }

void WindowPointer::watch(std::initializer_list<QWidget*> buttons,
                          std::initializer_list<QWidget*> plainParts) {
    for (QWidget* widget : buttons) {
        buttons_.append(widget);
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
    }
    for (QWidget* widget : plainParts) {
        plainParts_.append(widget);
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
    }
}

void WindowPointer::hover(int wanted) {
    if (value_ == pointer_value::kBusy)
        return;
    set(wanted);
}

bool WindowPointer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        for (const auto& button : buttons_)
            if (button == watched)
                hover(pointer_value::kCustom);
        for (const auto& part : plainParts_)
            if (part == watched)
                hover(pointer_value::kDefault);
    }
    return QObject::eventFilter(watched, event);
}
