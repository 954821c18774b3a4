#pragma once
// The main window's progress bar and pointer as the conversion run sees them.

#include "shell/views.h"
#include "ui/controls.h"
#include "ui/pointer.h"

namespace ui {

class ProgressBarView : public shell::ProgressView {
  public:
    explicit ProgressBarView(ProgressBar& bar) : bar_(bar) {}
    void setValue(int percent) override { bar_.setValue(percent); }
    void setCaption(const QString& caption) override { bar_.setCaption(caption); }

  private:
    ProgressBar& bar_;
};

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
