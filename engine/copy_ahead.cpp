/*
 * Runs queued copies on worker threads through a ring of kWindow slots, a file's slot being its
 * index modulo kWindow. Hand fills a slot and queues its index, Work copies the file and records
 * the outcome, and Take waits for that outcome and frees the slot. The mutex guards states and
 * queue, but a worker uses its slot's paths and reports without it while the state is kCopying.
 */
#include "engine/copy_ahead.h"

namespace replivo {

CopyAhead::CopyAhead(int workers, Copy copy) : copy_(std::move(copy)), slots_(kWindow) {
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

CopyAhead::~CopyAhead() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  workers_wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void CopyAhead::Hand(std::size_t index, const std::string& source, const std::string& destination) {
  Slot& slot = SlotOf(index);
  {
    std::lock_guard lock(mutex_);
    slot.state = State::kQueued;
    slot.index = index;
    slot.source = source;
    slot.destination = destination;
    slot.error = 0;
    slot.reports.clear();
    queue_.push_back(index);
  }
  workers_wake_.notify_one();
}

int CopyAhead::Take(std::size_t index, Reports& reports) {
  std::unique_lock lock(mutex_);
  if (!Done(index)) {
    // Every copy handed out ends, so waiting for the last one handed out
    // within a batch cannot hang.
    awaited_ = index;
    batch_end_ = index;
    // For Take(3) with files up to 12 handed out, the batch ends at 10: the pass wakes once 3 and
    // 10 are done, though files between may still be copying.
    for (std::size_t next = index + 1; next < index + kBatch; ++next) {
      const Slot& slot = SlotOf(next);
      if (slot.index == next && slot.state != State::kFree) batch_end_ = next;
    }
    pass_waiting_ = true;
    pass_wakes_.wait(lock, [this] { return PassMayGo(); });
    pass_waiting_ = false;
  }
  Slot& slot = SlotOf(index);
  slot.state = State::kFree;
  reports.swap(slot.reports);
  return slot.error;
}

void CopyAhead::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    workers_wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
    if (quit_) return;
    Slot& slot = SlotOf(queue_.front());
    queue_.pop_front();
    slot.state = State::kCopying;
    lock.unlock();
    Reports& reports = slot.reports;
    const int error = copy_(slot.source, slot.destination, [&reports](std::int64_t total, std::int64_t copied) {
      reports.emplace_back(total, copied);
    });
    lock.lock();
    slot.error = error;
    slot.state = State::kDone;
    if (pass_waiting_ && PassMayGo()) pass_wakes_.notify_one();
  }
}

}  // namespace replivo
