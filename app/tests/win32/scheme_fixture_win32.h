// A main window's scheme in a test on the Win32 window (scheme_test.h), the
// wait for what arrives later through the window thread, and the windows of
// the scheme's elements.
#pragma once

#include <chrono>
#include <functional>
#include "app/tests/scheme_test.h"
#include "platform/ui/win32/native_controls_win32.h"
#include "platform/ui/win32/testing/wait_for.h"

namespace replivo::testing {

inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  return ui::win32::testing::WaitFor(done, timeout);
}

inline HWND WindowOf(const THIMainForm& form) { return ui::win32::WindowOf(*form.Window()); }
inline HWND WindowOf(const THIControl& control) { return ui::win32::WindowOf(control.Control()); }

}  // namespace replivo::testing
