#include "platform/elements/thread.h"

#include <chrono>
#include <utility>

namespace replivo {

THIThread::~THIThread() {
  Cancel();
  Join();
}

void THIThread::doStart(TData&, std::uint16_t) {
  std::lock_guard<std::mutex> lock(thread_mutex_);
  if (running_.load(std::memory_order_acquire)) return;
  {
    std::lock_guard<std::mutex> state(mutex_);
    if (cancelled_) return;
  }
  // The last worker has cleared its mark, its last act: it is about to end.
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard<std::mutex> state(mutex_);
    stop_ = false;
  }
  running_.store(true, std::memory_order_release);
  // The settings are taken now, so a worker never reads them while the
  // window thread could write them.
  worker_ = std::thread(&THIThread::Body, this, Delay, SinglePass);
}

void THIThread::doStop(TData&, std::uint16_t) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
}

void THIThread::Stopped(TData& data, std::uint16_t) {
  std::lock_guard<std::mutex> lock(mutex_);
  data = TData::Integer(stop_ ? 1 : 0);
}

void THIThread::Cancel() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
  }
  wake_.notify_all();
}

void THIThread::Join() {
  std::thread worker;
  {
    std::lock_guard<std::mutex> lock(thread_mutex_);
    if (!worker_.joinable()) return;
    if (worker_.get_id() == std::this_thread::get_id()) return;  // misuse: would wait on itself
    worker = std::move(worker_);
  }
  // Joined outside the lock: the worker may fire into code that calls
  // doStart, which takes the lock and returns at once on the running mark.
  worker.join();
}

void THIThread::Body(std::int32_t delay, bool single_pass) {
  const auto pause = std::chrono::milliseconds(delay > 0 ? delay : 0);
  for (;;) {
    bool go_on = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      const bool ended = wake_.wait_for(lock, pause, [this] { return cancelled_ || stop_; });
      go_on = !ended;
    }
    if (!go_on) break;
    TData data;
    Fire(onExecute, data);
    std::lock_guard<std::mutex> lock(mutex_);
    if (single_pass || stop_ || cancelled_) break;
  }
  // The last act: nothing of this object may be touched after it.
  running_.store(false, std::memory_order_release);
}

}  // namespace replivo
