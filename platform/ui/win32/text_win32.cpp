/*
 * Each conversion calls the system twice, first to measure and then to fill a string of exactly
 * that length.
 */
#include "platform/ui/win32/text_win32.h"

namespace replivo::ui::win32 {

std::wstring Wide(std::string_view utf8) {
  // A source length of zero makes the system call fail, so empty input returns early.
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  // The explicit size means the view needs no terminator, and none is counted: "Я1" is 3 bytes in,
  // 2 units out.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring WideWindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  if (length <= 0) return std::wstring();
  // One unit extra, for the terminator GetWindowTextW writes.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(window, text.data(), length + 1);
  // The reported length may exceed the real text, so the copied count decides; this also drops the
  // terminator.
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

std::string WindowText(HWND window) { return Utf8(WideWindowText(window)); }

}  // namespace replivo::ui::win32
