/*
 * Gives Qt's accessibility layer interfaces of the program's own, through a factory installed
 * once. A MillisecondSlider gets an interface that tells its position in minutes and seconds. Any
 * widget marked by setAccessibleRole gets a plain widget interface with that role. The slider
 * updates told_ on each user action, each range change and each focus; the interface reads
 * toldValue() rather than value(). Announcer is a label that gets each message spoken by showing
 * itself anew, at most one message per kLeastGapMs, with a later message replacing one that still
 * waits.
 */
#include "ui/accessibility.h"

#include <QAbstractSlider>
#include <QAccessibleWidget>
#include <utility>

namespace ui {

namespace {

const char* const kRoleProperty = "ondavellAccessibleRole";
constexpr int kMsPerSecond = 1000;

// Minutes are not wrapped into hours: 125 seconds gives "2:05" and 3725 gives "62:05".
QString clockText(int seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// A slider whose value counts milliseconds, told in seconds.
class SecondsSlider : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit SecondsSlider(QAbstractSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return clockText(seconds(slider()->toldValue())) + QStringLiteral(" of ") +
                   clockText(seconds(slider()->maximum()));
        return QAccessibleWidget::text(kind);
    }

    // Milliseconds are truncated to whole seconds: 90500 gives 90.
    QVariant currentValue() const override { return seconds(slider()->toldValue()); }
    // Seconds turn back into milliseconds, so 90 moves the slider to 90000.
    void setCurrentValue(const QVariant& value) override {
        slider()->tell(value.toInt() * kMsPerSecond);
        slider()->setValue(value.toInt() * kMsPerSecond);
    }
    QVariant maximumValue() const override { return seconds(slider()->maximum()); }
    QVariant minimumValue() const override { return seconds(slider()->minimum()); }
    QVariant minimumStepSize() const override { return 1; }

  private:
    static int seconds(int ms) { return ms / kMsPerSecond; }
    MillisecondSlider* slider() const { return static_cast<MillisecondSlider*>(object()); }
};

// Null for non-widgets and unmarked widgets lets Qt fall back to its own interfaces.
QAccessibleInterface* ownInterface(const QString&, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* slider = qobject_cast<MillisecondSlider*>(widget))
        return new SecondsSlider(slider);
    if (const QVariant role = widget->property(kRoleProperty); role.isValid())
        return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    return nullptr;
}

void installOwnInterfaces() {
    // A function-local static runs its initializer once, so repeated calls never install the
    // factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(ownInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

void setAccessibleRole(QWidget& widget, QAccessible::Role role) {
    installOwnInterfaces();
    widget.setProperty(kRoleProperty, int(role));
}

MillisecondSlider::MillisecondSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {
    installOwnInterfaces();
    // Every move of the user's comes as an action, before the value follows it.
    connect(this, &QAbstractSlider::actionTriggered, this, [this] { told_ = sliderPosition(); });
    // A range change can clamp the value, so told_ follows the value the slider now holds.
    connect(this, &QAbstractSlider::rangeChanged, this, [this] { told_ = value(); });
}

void MillisecondSlider::focusInEvent(QFocusEvent* event) {
    told_ = value();
    QSlider::focusInEvent(event);
}

Announcer::Announcer(QWidget* parent, bool seen) : QLabel(parent), seen_(seen) {
    setObjectName(QStringLiteral("announcer"));
    setAccessibleRole(*this, QAccessible::Notification);
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TransparentForMouseEvents, !seen);
    waitTimer_.setSingleShot(true);
    waitTimer_.setTimerType(Qt::PreciseTimer);
    // waiting_ is emptied as it is told, so a later announce starts with nothing waiting.
    connect(&waitTimer_, &QTimer::timeout, this, [this] { tell(std::exchange(waiting_, {})); });
    hide();
}

void Announcer::announce(const QString& text) {
    // Within the gap, the newest text replaces any waiting one, and the running timer is kept. For
    // example, a gap of 500 ms and a message 100 ms after the last makes it wait 400 ms.
    if (sinceTold_.isValid() && sinceTold_.elapsed() < kLeastGapMs) {
        waiting_ = text;
        if (!waitTimer_.isActive())
            waitTimer_.start(int(kLeastGapMs - sinceTold_.elapsed()));
        return;
    }
    tell(text);
}

void Announcer::dropWaiting() {
    waitTimer_.stop();
    waiting_.clear();
}

void Announcer::tell(const QString& text) {
    sinceTold_.start();
    setText(text);
    setAccessibleName(text);
    // A notification is spoken as it comes into view: shown anew for each message.
    hide();
    show();
    raise();
}

// An unseen announcer draws nothing, so it can be shown for screen readers without appearing on
// screen.
void Announcer::paintEvent(QPaintEvent* event) {
    if (seen_)
        QLabel::paintEvent(event);
}

} // namespace ui
