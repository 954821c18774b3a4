#pragma once
// What a screen reader is told beyond what Qt tells of a widget by itself: the role a
// window plays, a slider's value in seconds, and short spoken messages.

#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QSlider>
#include <QTimer>

namespace ui {

// Gives `widget` the accessible role `role` in place of the one its class has (a
// top-level QWidget is otherwise a "filler"). Comes before anything asks for the
// widget's accessible interface.
void setAccessibleRole(QWidget& widget, QAccessible::Role role);

// A slider whose value counts milliseconds, for a handle that moves smoothly, which a
// screen reader reads in whole seconds (its value, range and step). The reader hears the
// value the user set (by key, pointer or the reader itself, or where it stood when the
// focus came), not each second of a playing file moving the handle.
class MillisecondSlider : public QSlider {
    Q_OBJECT
  public:
    MillisecondSlider(Qt::Orientation orientation, QWidget* parent);

    int toldValue() const { return told_; }
    void tell(int value) { told_ = value; }

  protected:
    void focusInEvent(QFocusEvent* event) override;

  private:
    int told_ = 0;
};

// A message a screen reader speaks as it comes, whatever has the focus: each message
// shows the label anew as a notification. A label that is not `seen` paints nothing and
// is there for the screen reader alone. Messages come at most about once a second: one
// that comes sooner waits, and a newer one takes the place of a waiting one.
class Announcer : public QLabel {
    Q_OBJECT
  public:
    Announcer(QWidget* parent, bool seen);

    void announce(const QString& text);
    // A waiting message is not told any more.
    void dropWaiting();

    static constexpr int kLeastGapMs = 1000;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void tell(const QString& text);

    bool seen_;
    QElapsedTimer sinceTold_;
    QTimer waitTimer_;
    QString waiting_;
};

} // namespace ui
