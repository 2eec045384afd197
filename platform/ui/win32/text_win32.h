// Texts at the Win32 boundary: everything above this backend is UTF-8 (the
// window's texts and, on Windows, the file system's paths alike); every
// Win32 call takes and gives UTF-16. Convert only here.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/win32/windows_api.h"

namespace replivo::ui::win32 {

// Malformed UTF-8 becomes U+FFFD, as the system's conversion makes it.
std::wstring Wide(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string Utf8(std::wstring_view wide);

// The window's text (GetWindowTextW), as UTF-8.
std::string WindowText(HWND window);
std::wstring WideWindowText(HWND window);

}  // namespace replivo::ui::win32
