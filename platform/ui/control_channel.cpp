#include "platform/ui/control_channel.h"

#include <utility>

#include <QMetaObject>
#include <QObject>

namespace replivo::ui {

ControlChannel::ControlChannel()
    : window_thread_(std::this_thread::get_id()), context_(std::make_unique<QObject>()) {}

ControlChannel::~ControlChannel() = default;

void ControlChannel::Run(Change change, Kind kind) {
  if (OnWindowThread()) {
    Flush();
    change();
    return;
  }
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kind == Kind::kLatest && !queue_.empty() && queue_.back().kind == Kind::kLatest) {
      queue_.back().change = std::move(change);
    } else {
      queue_.push_back(Queued{std::move(change), kind});
    }
    post = !flush_posted_;
    flush_posted_ = true;
  }
  // Posted outside the lock: the window thread may flush in between, which
  // only leaves the posted call with nothing to do.
  if (post) {
    QMetaObject::invokeMethod(context_.get(), [this] { Flush(); }, Qt::QueuedConnection);
  }
}

void ControlChannel::Flush() {
  std::vector<Queued> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(queue_);
    flush_posted_ = false;
  }
  for (Queued& queued : batch) queued.change();
}

}  // namespace replivo::ui
