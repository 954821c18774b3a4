#pragma once
// The window's controls as the small views the features ask for.

#include "shell/views.h"
#include "ui/controls.h"
#include "ui/pointer.h"

namespace ui {

// The source list as the place where added rows go.
class ListRowSink : public shell::RowSink {
  public:
    explicit ListRowSink(ListView& list) : list_(list) {}
    void appendRow(const QString& text) override { list_.addRow(text); }

  private:
    ListView& list_;
};

// The window's pointer: the busy setting while busy, the arrow after.
class WindowBusyPointer : public shell::BusyPointer {
  public:
    explicit WindowBusyPointer(WindowPointer& pointer) : pointer_(pointer) {}
    void setBusy(bool busy) override {
        pointer_.set(busy ? pointer_value::kBusy : pointer_value::kDefault);
    }

  private:
    WindowPointer& pointer_;
};

} // namespace ui
