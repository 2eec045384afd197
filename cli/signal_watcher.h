// Turns the stop signals (SIGINT, SIGTERM, SIGHUP when the terminal or ssh
// session goes away, SIGQUIT) into a call on an ordinary thread, where the
// engine's Stop may be called safely (a signal handler could only set flags;
// Stop also fires OnEnd, which writes output).
//
//   BlockStopSignals();              // first thing in main, before any thread
//   SignalWatcher watcher([&](int signal) { command.Interrupt(signal); });
//
// BlockStopSignals blocks the signals in the calling thread, so that every
// thread started afterwards inherits the mask and none of them is ever
// interrupted by them; the watcher thread takes them with sigwait. A signal
// that a parent had set to be ignored (a background job of a shell) stays
// ignored and is not watched.
//
// The callback runs on the watcher thread, once per signal received.
#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace replivo::cli {

// Blocks the stop signals that are not ignored, and the watcher's own wake-up
// signal. Returns the set the watcher is to wait for.
sigset_t BlockStopSignals();

class SignalWatcher {
 public:
  // Starts the thread. `watched` is what BlockStopSignals returned.
  SignalWatcher(const sigset_t& watched, std::function<void(int signal)> on_signal);
  // Ends the thread; a signal that arrives afterwards stays blocked and
  // pending, so it no longer matters.
  ~SignalWatcher();

  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  void Watch();

  const sigset_t watched_;
  const std::function<void(int)> on_signal_;
  std::atomic<bool> ending_{false};
  std::thread thread_;
};

}  // namespace replivo::cli
