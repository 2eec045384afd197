/*
 * Converts text between UTF-8 and the wide form, and builds the prefixed paths the file calls
 * take. Both conversions call the OS twice, once to measure and once to fill. LongPath widens its
 * input, lets the OS resolve it, trims trailing separators and then picks the prefix from how the
 * result begins. A relative path depends on the process's current folder at the time of the call.
 */
#include "platform/fs/win32_path.h"

#include "platform/fs/win32_api.h"

namespace replivo::fs::win32 {

int ToWide(std::string_view utf8, std::wstring& wide) {
  wide.clear();
  // The OS call rejects a length of 0, so empty text has to succeed here.
  if (utf8.empty()) return 0;
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
  if (length <= 0) return ERROR_NO_UNICODE_TRANSLATION;
  wide.resize(static_cast<std::size_t>(length));
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), length);
  return 0;
}

std::string ToUtf8(std::wstring_view wide) {
  std::string utf8;
  if (wide.empty()) return utf8;
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                           0, nullptr, nullptr);
  if (length <= 0) return utf8;
  utf8.resize(static_cast<std::size_t>(length));
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                        nullptr, nullptr);
  return utf8;
}

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";

bool IsRoot(std::wstring_view full) {
  // "C:\" or, after the prefix, the share's root "\\server\share\".
  return full.size() == 3 && full[1] == L':';
}

}  // namespace

int LongPath(std::string_view utf8, std::wstring& path) {
  std::wstring given;
  if (const int error = ToWide(utf8.empty() ? std::string_view("\\") : utf8, given)) return error;
  // Returned before any clean-up: forward slashes, ".." and trailing separators in a prefixed path
  // stay in it.
  if (std::wstring_view(given).starts_with(kLongPrefix)) {
    path = std::move(given);
    return 0;
  }
  // GetFullPathNameW takes either separator, resolves "." and ".." against
  // the current folder and works at any length.
  std::wstring full(given.size() + MAX_PATH, L'\0');
  for (;;) {
    // On success the length excludes the terminator and so is below the buffer size; when the
    // buffer is too small it is the size needed, terminator included. The loop asks again because
    // another thread may change the current folder between calls.
    const DWORD length = ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return static_cast<int>(::GetLastError());
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);  // too small: length is the size needed
  }
  while (full.size() > 1 && full.back() == L'\\' && !IsRoot(full)) full.pop_back();
  if (full.starts_with(L"\\\\")) {
    // "\\server\share\x" -> "\\?\UNC\server\share\x"; "\\.\device" is a
    // device path and stays as it is.
    if (full.size() > 2 && (full[2] == L'.' || full[2] == L'?')) {
      path = std::move(full);
      return 0;
    }
    path.assign(kLongUncPrefix);
    // Skips the two leading backslashes, since the prefix already ends in one.
    path.append(full, 2);
    return 0;
  }
  // For example, "C:/data/x/" resolves to "C:\data\x\", loses its last separator and becomes
  // "\\?\C:\data\x".
  path.assign(kLongPrefix);
  path += full;
  return 0;
}

}  // namespace replivo::fs::win32
