#include "platform/ui/window_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

namespace replivo::ui {
namespace {

// Every call goes through one context object living on the window thread:
// queued calls to it and its timers and connections die with it.
class QtWindowThreadCalls final : public WindowThreadCalls {
 public:
  QtWindowThreadCalls() : context_(std::make_unique<QObject>()) {}

  void Post(std::function<void()> call) override {
    QMetaObject::invokeMethod(context_.get(), std::move(call), Qt::QueuedConnection);
  }

  void PostAfter(std::chrono::milliseconds delay, std::function<void()> call) override {
    QTimer::singleShot(delay, context_.get(), std::move(call));
  }

  void AtLoopEnd(std::function<void()> call) override {
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QObject::connect(app, &QCoreApplication::aboutToQuit, context_.get(), std::move(call));
    }
  }

 private:
  const std::unique_ptr<QObject> context_;
};

}  // namespace

std::unique_ptr<WindowThreadCalls> MakeWindowThreadCalls() { return std::make_unique<QtWindowThreadCalls>(); }

}  // namespace replivo::ui
