// Requests from outside to end the program, turned into one call on an
// ordinary thread, where the engine's Stop may be called safely (a signal
// handler could only set flags; Stop also fires OnEnd, which writes output).
//
//   host::PrepareStopRequests();     // first thing in main, before any thread
//   ...
//   host::StopRequests requests([&](int signal) { command.Interrupt(signal); });
//   status = command.Execute();      // while `requests` lives
//
// The callback gets the C signal number whose 128 + n is the exit code.
// On POSIX: SIGINT, SIGTERM, SIGHUP (the terminal or ssh session went away)
// and SIGQUIT, once per signal received; one that a parent had set to be
// ignored (a background job of a shell) stays ignored and is not watched.
// On Windows: Ctrl-C is SIGINT's case (130); Ctrl-Break and the console
// being closed, the user logging off or the system shutting down are
// SIGTERM's (143). In those last cases the process is ended as soon as the
// handler returns, so it waits (a few seconds, as the system allows) for the
// StopRequests to be destroyed, that is for the run to have wound down.
//
// Threads: the callback runs on a thread of the watcher's (POSIX) or of the
// system's (Windows), never on the one that created the StopRequests. One
// StopRequests at a time in a process.
#pragma once

#include <functional>
#include <memory>

namespace replivo::host {

// On POSIX blocks the stop signals in the calling thread, so that every
// thread started afterwards inherits the mask and none of them is ever
// interrupted by one; the watcher takes them. Nothing to do on Windows.
void PrepareStopRequests();

class StopRequests {
 public:
  // Starts watching. On POSIX PrepareStopRequests must have been called.
  explicit StopRequests(std::function<void(int signal)> on_stop);
  // Ends the watching: a request that comes afterwards calls nothing (on
  // POSIX the signal stays blocked and pending, so it no longer matters).
  ~StopRequests();

  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

 private:
  struct Watcher;
  std::unique_ptr<Watcher> watcher_;
};

}  // namespace replivo::host
