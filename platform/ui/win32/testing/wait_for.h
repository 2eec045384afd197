// Waiting in Win32 window tests for what arrives through the window
// thread's messages.
#pragma once

#include <chrono>
#include <functional>

#include "platform/ui/win32/loop_win32.h"
#include "platform/ui/win32/windows_api.h"

namespace replivo::ui::win32::testing {

// Handles the window thread's messages until `done` holds or `timeout`
// passes; returns whether it holds.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto start = std::chrono::steady_clock::now();
  while (!done()) {
    if (std::chrono::steady_clock::now() - start > timeout) return false;
    HandlePendingMessages();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return true;
}

// Handles the messages that arrive within `time`.
inline void HandleMessagesFor(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  WaitFor([&] { return std::chrono::steady_clock::now() >= end; }, time + std::chrono::seconds(1));
}

}  // namespace replivo::ui::win32::testing
