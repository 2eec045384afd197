// The host the engine sees while the window program runs (platform/host).
//
// - ApplicationExists: true while the host is installed, which the
//   Application object does for its whole life.
// - ProcessPendingMessages: on the window thread, handles the messages
//   waiting there (so a copy made on the window thread keeps the window
//   alive); on any other thread nothing: the update pass's worker has no
//   windows, and its changes to the controls are already on their way to the
//   window thread (platform/ui/control_channel.h).
// - CreateMeasurer: a memory device context of the calling thread's own
//   with the default GUI font selected, or a font of its own made from what
//   MeasureIn gave; widths are GetTextExtentPoint32W of the UTF-16 text. A
//   device context belongs to the thread that made it, so each thread (the
//   worker of a pass among them) measures in its own.
//
// Create on the window thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/host/host.h"
#include "platform/ui/win32/windows_api.h"

namespace replivo::ui::win32 {

class Win32Host final : public host::Host {
 public:
  Win32Host();

  bool ApplicationExists() override { return true; }
  void ProcessPendingMessages() override;
  std::unique_ptr<host::TextMeasurer> CreateMeasurer() override;

  // Measurers made from now on measure in `font` (nothing: the default GUI
  // font); those made before keep theirs. Window thread.
  void MeasureIn(const std::optional<LOGFONTW>& font);

 private:
  const std::thread::id window_thread_;
  std::mutex mutex_;  // guards font_: CreateMeasurer runs on any thread
  std::optional<LOGFONTW> font_;
};

}  // namespace replivo::ui::win32
