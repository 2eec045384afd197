// How the inputs of one control reach the control from any thread.
//
// The link model fires inputs on the firing thread, and the update pass fires
// the bars, the from/to label, the error list and the status bar from its
// worker thread, while Qt widgets may only be touched on the window thread.
// Each control therefore sends its changes through a channel:
//
// - On the window thread (the thread that created the channel) Run carries
//   out every change still queued for the control and then the new one
//   before it returns, so start-up and tests see the effect at once.
// - On any other thread Run queues the change and returns at once: it never
//   waits for the window thread, so a pass driven through the window is not
//   slowed by it. At most one call per control travels through the window
//   thread's event queue; it carries out every change queued by then, in the
//   order they were queued.
// - A kLatest change replaces the newest queued change when that one is a
//   kLatest change too. Bar positions and label texts only ever show their
//   newest value, so a fast producer costs the window one update per turn of
//   its event loop instead of one per value. kEvery changes (error lines)
//   are all carried out.
//
// Create and destroy on the window thread. Changes still queued at
// destruction are dropped; other threads must have stopped calling Run by
// then (the scheme ends its worker before it destroys the controls).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

namespace replivo::ui {

class ControlChannel {
 public:
  enum class Kind { kEvery, kLatest };
  using Change = std::function<void()>;

  ControlChannel();
  ~ControlChannel();

  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;

  void Run(Change change, Kind kind = Kind::kEvery);
  // Window thread: carries out the queued changes now.
  void Flush();

  bool OnWindowThread() const { return std::this_thread::get_id() == window_thread_; }

 private:
  struct Queued {
    Change change;
    Kind kind;
  };

  const std::thread::id window_thread_;
  // Receiver of the queued call; deleting it cancels a call still on its way.
  std::unique_ptr<QObject> context_;
  std::mutex mutex_;
  std::vector<Queued> queue_;  // guarded by mutex_
  bool flush_posted_ = false;  // guarded by mutex_
};

}  // namespace replivo::ui
