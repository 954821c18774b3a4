#pragma once
// One pointer setting per window: 0 the arrow, 11 busy, 99 the window's custom
// image (the hand). Hovering a push button shows the hand, hovering the window's
// background, lists and frames shows the arrow; the busy pointer is never overridden
// by hovering.
//
// The window's cursor follows the setting and child controls inherit it, so the hand
// shows over the buttons and stays over controls without a rule of their own (the
// bitrate list, the progress bar). Controls with a cursor of their own (a text box's
// I-beam) keep it, except while busy: then the busy pointer covers the whole window.

#include "shell/views.h"

#include <QCursor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace pointer_value {
constexpr int kDefault = 0;
constexpr int kBusy = 11;
constexpr int kCustom = 99;
} // namespace pointer_value

// Reads a Windows cursor file (.cur), hotspot included; nullopt when unreadable.
std::optional<QCursor> loadCursorFile(const QString& path);

class WindowPointer : public QObject, public shell::BusyPointer {
    Q_OBJECT
  public:
    explicit WindowPointer(QWidget& window);

    // Busy work: the busy pointer, then the arrow.
    void setBusy(bool busy) override { set(busy ? pointer_value::kBusy : pointer_value::kDefault); }

    int value() const { return value_; }
    void set(int value);
    void loadCustomImage(const QString& cursorFile);
    bool hasCustomImage() const { return custom_.has_value(); }
    // The shape the window shows for its current setting.
    QCursor shape() const;

    // Mouse moves over `buttons` ask for the hand, over `plainParts` for the arrow. A
    // list counts with everything inside it (header, viewport, scroll bars).
    void watch(std::initializer_list<QWidget*> buttons, std::initializer_list<QWidget*> plainParts);

    // The hover rule: any setting but busy gives way to `wanted`.
    void hover(int wanted);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void addPart(QWidget* widget, int wanted);
    void apply();
    void coverOwnCursors();
    void uncoverOwnCursors();

    QWidget& window_;
    int value_ = pointer_value::kDefault;
    std::optional<QCursor> custom_;
    QHash<const QObject*, int> parts_; // watched part -> the setting it asks for
    // Child controls whose own cursor the busy pointer covers, with that cursor.
    std::vector<std::pair<QPointer<QWidget>, QCursor>> covered_;
};
