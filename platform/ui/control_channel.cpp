#include "platform/ui/control_channel.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "platform/ui/window_thread.h"

namespace replivo::ui {

// The one flush of a window thread's channels. Channels with changes from
// other threads are handed to it (Add, any thread); at most one call is on
// its way to the window thread (WindowThreadCalls::Post) at a time, and it carries
// out every channel handed over by then, waiting first for the rest of the
// interval when the previous flush was too recent. Everything but Add and
// the pending list runs on the window thread.
class SharedFlush {
 public:
  using Clock = std::chrono::steady_clock;

  SharedFlush() : calls_(MakeWindowThreadCalls()) {
    // What is still waiting when the message loop ends (a window closed
    // right after a pass) is shown before the controls are torn down.
    calls_->AtLoopEnd([this] { FlushPending(); });
  }

  // The flush of the calling thread (a window thread), made when it has none.
  static std::shared_ptr<SharedFlush> ForThisThread() {
    std::shared_ptr<SharedFlush> flush = Current().lock();
    if (!flush) {
      flush = std::make_shared<SharedFlush>();
      Current() = flush;
    }
    return flush;
  }

  // The calling thread's flush, if it has channels.
  static std::shared_ptr<SharedFlush> OfThisThread() { return Current().lock(); }

  // Window thread: channels wait for a flush (possibly just to find that the
  // window thread carried out their changes meanwhile).
  bool Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !pending_.empty() || !flushing_.empty();
  }

  // Any thread: `channel` has changes for the next flush.
  void Add(ControlChannel* channel) {
    bool post = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.push_back(channel);
      post = !flush_on_its_way_;
      flush_on_its_way_ = true;
    }
    // Destroying the calls with the last channel cancels a call still on
    // its way, and the delayed call it may make.
    if (post) calls_->Post([this] { Schedule(); });
  }

  // Window thread: `channel` is going; no flush reaches it any more.
  void Remove(ControlChannel* channel) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::erase(pending_, channel);
    }
    std::erase(flushing_, channel);
  }

 private:
  void Schedule() {
    const Clock::time_point due = last_flush_ + ControlChannel::kFlushInterval;
    const Clock::time_point now = Clock::now();
    if (now >= due) {
      FlushPending();
      return;
    }
    calls_->PostAfter(std::chrono::ceil<std::chrono::milliseconds>(due - now), [this] { FlushPending(); });
  }

  void FlushPending() {
    last_flush_ = Clock::now();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      flush_on_its_way_ = false;
      flushing_.insert(flushing_.end(), pending_.begin(), pending_.end());
      pending_.clear();
    }
    // One channel at a time from the list, so that a channel removed by a
    // change carried out meanwhile is not reached.
    while (!flushing_.empty()) {
      ControlChannel* channel = flushing_.front();
      flushing_.pop_front();
      channel->Flush();
    }
  }

  static std::weak_ptr<SharedFlush>& Current() {
    thread_local std::weak_ptr<SharedFlush> current;
    return current;
  }

  const std::unique_ptr<WindowThreadCalls> calls_;
  std::mutex mutex_;
  std::vector<ControlChannel*> pending_;  // guarded by mutex_; may repeat a channel
  bool flush_on_its_way_ = false;         // guarded by mutex_
  std::deque<ControlChannel*> flushing_;  // window thread
  Clock::time_point last_flush_{};        // window thread
};

ControlChannel::ControlChannel()
    : window_thread_(std::this_thread::get_id()), flush_(SharedFlush::ForThisThread()) {}

ControlChannel::~ControlChannel() { flush_->Remove(this); }

bool ControlChannel::ChangesWaiting() {
  const std::shared_ptr<SharedFlush> flush = SharedFlush::OfThisThread();
  return flush && flush->Waiting();
}

void ControlChannel::Run(Change change, Kind kind) {
  if (OnWindowThread()) {
    Flush();
    change();
    return;
  }
  bool hand_over = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kind == Kind::kLatest && !queue_.empty() && queue_.back().kind == Kind::kLatest) {
      queue_.back().change = std::move(change);
    } else {
      queue_.push_back(Queued{std::move(change), kind});
    }
    hand_over = !awaiting_flush_;
    awaiting_flush_ = true;
  }
  // Handed over outside the lock: the window thread may flush the channel in
  // between, which only leaves the shared flush with nothing to do for it.
  if (hand_over) flush_->Add(this);
}

void ControlChannel::Flush() {
  std::vector<Queued> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(queue_);
    awaiting_flush_ = false;
  }
  for (Queued& queued : batch) queued.change();
}

}  // namespace replivo::ui
