// THIThread: runs its execute output on a worker thread of its own after a
// delay, one pass at a time.
//
// doStart (any thread, the window thread in the scheme) starts a worker
// unless the last one is still marked running; such a start is ignored
// without any sign. The running mark is set before the worker exists and is
// cleared by the worker as its very last act, so a start sees the worker as
// running for the whole of its life. The worker waits Delay milliseconds,
// then fires onExecute with an empty value on the worker thread; with
// SinglePass off it repeats the wait and the firing until doStop is fired.
// A restart while running is never done.
//
// doStop (any thread) asks the worker of the last accepted start to stop: a
// delay in progress ends at once without firing, a repeating worker ends
// after the pass it is in, and Stopped reads 1 from then until the next
// accepted start. The request is cleared by that start, on the starting
// thread, never by the worker, so a stop that comes just as the delay ends
// is never lost: either the worker has not fired yet and never will, or
// whatever it fired can see Stopped.
//
// The delay is a wait on a condition variable, so doStop and Cancel end it
// at once.
//
// Teardown (the owner, before it destroys anything the worker uses):
//   Cancel(); [end whatever onExecute is running, e.g. the update element's
//   Shutdown]; Join();
// Join blocks until the worker has left its body. The thread that joins must
// never be one the worker can wait on: while the window thread joins, the
// worker must not block waiting for the window thread. The window layer
// hands control changes from a worker to the window thread without waiting,
// so the window thread may join safely. The destructor cancels and joins.
// Neither Join nor the destructor may be called from the worker itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/links/data.h"

namespace replivo {

class THIThread {
 public:
  THIThread() = default;
  ~THIThread();

  THIThread(const THIThread&) = delete;
  THIThread& operator=(const THIThread&) = delete;

  // Settings, read by each start: set them while the scheme is built.
  std::int32_t Delay = 1000;  // milliseconds before onExecute; below 0 counts as 0
  bool SinglePass = true;     // one onExecute per start

  // Start input: value and index not used.
  void doStart(TData& data, std::uint16_t index);
  // Stop request (see above): value and index not used.
  void doStop(TData& data, std::uint16_t index);
  // Data output: integer 1 when a stop was asked for since the last accepted
  // start, else 0. Any thread.
  void Stopped(TData& data, std::uint16_t index);

  // Execute output, fired on the worker thread after the delay.
  EventLink onExecute;

  // True from an accepted start until the worker's last act.
  bool Running() const { return running_.load(std::memory_order_acquire); }

  // Ends a pending delay at once without firing onExecute for it, ends a
  // repeating worker after its pass, and makes every later start be ignored.
  // A pass already inside onExecute runs on. Never waits; any thread.
  void Cancel();
  // Waits for the worker to leave its body (see the rule above).
  void Join();

 private:
  void Body(std::int32_t delay, bool single_pass);

  std::mutex mutex_;  // guards cancelled_, stop_ and the waits on wake_
  std::condition_variable wake_;
  bool cancelled_ = false;
  bool stop_ = false;

  std::atomic<bool> running_{false};

  std::mutex thread_mutex_;  // guards worker_ (doStart against Join)
  std::thread worker_;
};

}  // namespace replivo
