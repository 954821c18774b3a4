#pragma once
// Whether any modal dialog of the program is open (a message box, a file dialog, a
// question), as Qt knows it, and word when the last one has closed.

#include "platform/platform.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

namespace platform {

class QtModalDialogs : public QObject, public ModalDialogs {
  public:
    bool open() const override;
    void whenClosed(QObject* context, std::function<void()> then) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void checkSoon();
    void release();

    struct Waiting {
        QPointer<QObject> context;
        std::function<void()> then;
    };
    std::vector<Waiting> waiting_;
    bool checkPending_ = false;
};

} // namespace platform
