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
//   with the default GUI font selected; widths are GetTextExtentPoint32W of
//   the UTF-16 text. A device context belongs to the thread that made it, so
//   each thread (the worker of a pass among them) measures in its own.
//
// Create on the window thread.
#pragma once

#include <memory>
#include <thread>

#include "platform/host/host.h"

namespace replivo::ui::win32 {

class Win32Host final : public host::Host {
 public:
  Win32Host();

  bool ApplicationExists() override { return true; }
  void ProcessPendingMessages() override;
  std::unique_ptr<host::TextMeasurer> CreateMeasurer() override;

 private:
  const std::thread::id window_thread_;
};

}  // namespace replivo::ui::win32
