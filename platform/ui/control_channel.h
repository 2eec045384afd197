// How the inputs of one control reach the control from any thread.
//
// The link model fires inputs on the firing thread, and the update pass fires
// the bars, the from/to label, the error list and the status bar from its
// worker thread, while the native controls may only be touched on the window
// thread. Each control therefore sends its changes through a channel:
//
// - On the window thread (the thread that created the channel) Run carries
//   out every change still queued for the control and then the new one
//   before it returns, so start-up and tests see the effect at once.
// - On any other thread Run queues the change and returns at once: it never
//   waits for the window thread, so a pass driven through the window is not
//   slowed by it.
// - Queued changes are carried out on the window thread by one shared flush
//   for all the channels of that thread, at most once per kFlushInterval: a
//   pass over many small files changes the bars and the label thousands of
//   times a second, and the window then repaints once per flush instead of
//   once per change. A flush is one call through the window thread's event
//   queue (and, when the previous flush was less than an interval ago, one
//   delayed call) however many channels have changes waiting; it carries out each
//   channel's changes in the order they were queued. Once a change is
//   queued a flush is on its way, so the last changes of a pass (bars back
//   to 0, the label emptied) are always shown; when the message loop ends
//   first, they are carried out as it ends, while the controls still exist.
// - A kLatest change replaces the newest queued change when that one is a
//   kLatest change too. Bar positions and label texts only ever show their
//   newest value, so a fast producer costs the window one update per flush
//   instead of one per value. kEvery changes (error lines, clears) are all
//   carried out, in order.
//
// The channel is toolkit-free: it reaches the window thread only through
// the backend's WindowThreadCalls (window_thread.h), so every backend gives
// the same guarantees.
//
// Create and destroy on the window thread. Changes still queued at
// destruction are dropped, and a flush on its way no longer reaches the
// channel; other threads must have stopped calling Run by then (the scheme
// ends its worker before it destroys the controls).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace replivo::ui {

class SharedFlush;

class ControlChannel {
 public:
  enum class Kind { kEvery, kLatest };
  using Change = std::function<void()>;

  // The least time between two flushes of changes from other threads.
  static constexpr std::chrono::milliseconds kFlushInterval{30};

  ControlChannel();
  ~ControlChannel();

  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;

  void Run(Change change, Kind kind = Kind::kEvery);
  // Window thread: carries out the queued changes now.
  void Flush();

  // Window thread: whether changes from other threads wait for a flush in
  // any channel of this thread (a flush is then on its way). Once the other
  // threads have stopped, the window shows all they sent when this is false.
  static bool ChangesWaiting();

  bool OnWindowThread() const { return std::this_thread::get_id() == window_thread_; }

 private:
  struct Queued {
    Change change;
    Kind kind;
  };

  const std::thread::id window_thread_;
  // The flush of this window thread; shared by its channels, kept alive by them.
  const std::shared_ptr<SharedFlush> flush_;
  std::mutex mutex_;
  std::vector<Queued> queue_;  // guarded by mutex_
  // Handed to the shared flush and not flushed since; guarded by mutex_.
  bool awaiting_flush_ = false;
};

}  // namespace replivo::ui
