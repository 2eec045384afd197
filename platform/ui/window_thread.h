// The backend's one threading primitive: calls carried out on the window
// thread, from its message loop. The control channel (control_channel.h) is
// built on it and on nothing else of the toolkit.
//
// Create and destroy on the window thread (the thread that runs the message
// loop). Destroying the object cancels every call it has not made yet.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace replivo::ui {

class WindowThreadCalls {
 public:
  virtual ~WindowThreadCalls() = default;

  // Any thread, never waiting for the window thread: `call` runs on the
  // window thread from its message loop, after the events already waiting
  // there.
  virtual void Post(std::function<void()> call) = 0;
  // Window thread: `call` runs on the window thread once `delay` has passed.
  virtual void PostAfter(std::chrono::milliseconds delay, std::function<void()> call) = 0;
  // Window thread: `call` runs each time the message loop is about to end,
  // while every window still exists. Nothing happens without an Application.
  virtual void AtLoopEnd(std::function<void()> call) = 0;
};

std::unique_ptr<WindowThreadCalls> MakeWindowThreadCalls();

}  // namespace replivo::ui
