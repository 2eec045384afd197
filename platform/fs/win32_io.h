// Pieces the Windows backend's writers share: the copy and the settings
// file's replacement (win32_copy.cpp, win32_replace.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/fs/win32_api.h"
#include "platform/fs/win32_calls.h"

namespace replivo::fs::win32 {

// GetLastError of the call that just failed; ERROR_GEN_FAILURE should it
// have failed without one.
int LastError();

// A new temporary file name (temp_name.h) in `folder` (which ends in '\').
std::wstring TempPath(std::wstring_view folder);
// Tries to make a temporary file in `folder` this many times before giving up.
inline constexpr int kTempAttempts = 16;

// Everything up to and including the last '\' of a "\\?\" path.
std::wstring_view FolderPart(std::wstring_view path);

// Writes all of `data`; 0 or a GetLastError number.
int WriteAll(Win32Calls& calls, HANDLE file, const char* data, std::size_t length);

// A handle closed on every path out.
class Handle {
 public:
  Handle(Win32Calls& calls, HANDLE handle) : calls_(calls), handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Reset(HANDLE handle) {
    Close();
    handle_ = handle;
  }
  // 0 or the error of CloseHandle, where a late write error can surface.
  int Close() {
    if (!valid()) return 0;
    const BOOL closed = calls_.Close(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed ? 0 : LastError();
  }

 private:
  Win32Calls& calls_;
  HANDLE handle_;
};

// A temporary file beside a destination, removed on every path out unless
// it was moved into place.
class TempFile {
 public:
  explicit TempFile(Win32Calls& calls) : calls_(calls), file_(calls, INVALID_HANDLE_VALUE) {}
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates the file (CREATE_NEW, so nothing there is ever written through)
  // in `folder`. 0 or a GetLastError number.
  int Create(std::wstring_view folder);
  HANDLE handle() const { return file_.get(); }
  // Closes the file, gives it `attributes` (unless FILE_ATTRIBUTE_NORMAL)
  // and moves it over `destination` with MOVEFILE_REPLACE_EXISTING and
  // `move_flags`.
  int Commit(DWORD attributes, const std::wstring& destination, DWORD move_flags = 0);

 private:
  Win32Calls& calls_;
  Handle file_;
  std::wstring path_;  // empty once nothing is left to remove
  bool attributes_set_ = false;
};

}  // namespace replivo::fs::win32
