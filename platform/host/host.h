// What the engine needs of the running application: whether one exists, a way
// to run the calling thread's pending user-interface work, and text measuring.
//
// Without an application (the terminal command, the engine's tests) the
// headless default answers: no application, nothing to process, no measuring
// context (widths are then character counts). The window layer installs its
// own Host at start-up, before any engine exists, and removes it at the end.
#pragma once

#include <memory>
#include <string_view>

namespace replivo::host {

// Measures text in one fixed default font. A context belongs to the thread
// that created it.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The width of `text` in pixels.
  virtual int Width(std::string_view text) = 0;
};

class Host {
 public:
  virtual ~Host() = default;
  // True while an application object exists.
  virtual bool ApplicationExists() = 0;
  // Runs the user-interface work waiting for the calling thread, until none
  // is left. Called between the chunks of a copy.
  virtual void ProcessPendingMessages() = 0;
  // A measuring context for the calling thread; nullptr when none can be had.
  virtual std::unique_ptr<TextMeasurer> CreateMeasurer() = 0;
};

// The host in force: the installed one, or the headless default.
Host& Current();
// Installs `host` (nullptr restores the headless default). Not thread-safe
// against engines that are running: install before, remove after.
void Install(Host* host);

}  // namespace replivo::host
