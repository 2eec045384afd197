// What the engine's presenter (TReplivo) needs of the running application:
// whether one exists, a way to run the calling thread's pending
// user-interface work, and text measuring.
//
// Without an application (the terminal command, the presenter's tests) the
// headless default answers: no application, nothing to process, no measuring
// context (widths are then character counts). The window layer installs its
// own Host at start-up, before any engine exists, and removes it at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace replivo::host {

// Measures text in one fixed default font. A context belongs to the thread
// that created it.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The width of `text` in pixels.
  virtual int Width(std::string_view text) = 0;
  // For measurers whose widths add up (path shortening measures many texts
  // that share their pieces): the width of `text` in the measurer's own
  // fractions of a pixel, such that the units of a concatenation are the sum
  // of its parts' units and Width(text) == RoundUnits(units). Nothing when
  // `text` cannot be summed so; only Width tells its width then. By default
  // nothing is summed.
  virtual std::optional<std::int64_t> Units(std::string_view /*text*/) { return std::nullopt; }
  virtual int RoundUnits(std::int64_t units) const { return static_cast<int>(units); }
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
