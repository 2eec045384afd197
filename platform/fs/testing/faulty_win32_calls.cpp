/*
 * Puts scheduled failures over the real Win32 file calls. Each override asks Enter for the error
 * that is due; with one, it sets the thread's last error and returns the call's failure value, and
 * otherwise it forwards to Win32Calls. Read and Write also cap the length they pass on, and Write
 * draws on one byte budget that all handles share. The settings are guarded by mutex_, which is
 * held while they are read or changed but not during the hook or the OS call.
 */
#include "platform/fs/testing/faulty_win32_calls.h"

#include <algorithm>

namespace replivo::fs {

void FaultyWin32Calls::Fail(Win32Call call, DWORD error, int skip, int times) {
  std::lock_guard lock(mutex_);
  schedule_.Fail(call, error, skip, times);
}

void FaultyWin32Calls::FailWritesAfter(std::int64_t bytes, DWORD error) {
  std::lock_guard lock(mutex_);
  writes_limited_ = true;
  // The count starts afresh here, whatever was written before; with 0 the very next write fails.
  writes_left_ = bytes;
  writes_error_ = error;
}

void FaultyWin32Calls::LimitTransfers(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  transfer_limit_ = bytes;
}

void FaultyWin32Calls::SetHook(std::function<void(Win32Call, const wchar_t*)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void FaultyWin32Calls::Reset() {
  std::lock_guard lock(mutex_);
  schedule_.Reset();
  // Clearing the flag is enough to lift the budget: the bytes left and the error are read only
  // while it is set, and FailWritesAfter sets all three together.
  writes_limited_ = false;
  transfer_limit_ = 0;
  hook_ = nullptr;
}

int FaultyWin32Calls::Count(Win32Call call) const {
  std::lock_guard lock(mutex_);
  return schedule_.Count(call);
}

DWORD FaultyWin32Calls::Enter(Win32Call call, const wchar_t* path) {
  // The hook is copied under the lock and run without it, so it may itself call Fail, SetHook or
  // Count, which take mutex_. The error is taken before the hook runs, so a Fail made inside the
  // hook applies from the next call on.
  std::function<void(Win32Call, const wchar_t*)> hook;
  DWORD error = 0;
  {
    std::lock_guard lock(mutex_);
    hook = hook_;
    error = schedule_.Take(call);
  }
  if (hook) hook(call, path);
  return error;
}

// The caller holds mutex_. The minimum is taken as size_t, so that a limit beyond the range of a
// DWORD does not wrap; the result is never above length, so the cast back loses nothing.
DWORD FaultyWin32Calls::Limit(DWORD length) const {
  if (transfer_limit_ == 0) return length;
  return static_cast<DWORD>(std::min<std::size_t>(length, transfer_limit_));
}

// A broken call fails the way the real one does: the error left for
// GetLastError, the failure value returned.
HANDLE FaultyWin32Calls::Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  const Win32Call call = disposition == CREATE_NEW ? Win32Call::kCreateTemp : Win32Call::kCreateSource;
  if (const DWORD error = Enter(call, path)) {
    ::SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return Win32Calls::Create(path, access, share, disposition, flags);
}

BOOL FaultyWin32Calls::GetInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  if (const DWORD error = Enter(Win32Call::kGetInformation, nullptr)) {
    ::SetLastError(error);
    return FALSE;
  }
  return Win32Calls::GetInformation(file, info);
}

DWORD FaultyWin32Calls::Type(HANDLE file) {
  if (const DWORD error = Enter(Win32Call::kType, nullptr)) {
    ::SetLastError(error);
    return FILE_TYPE_UNKNOWN;
  }
  return Win32Calls::Type(file);
}

BOOL FaultyWin32Calls::Read(HANDLE file, void* buffer, DWORD length, DWORD* got) {
  if (const DWORD error = Enter(Win32Call::kRead, nullptr)) {
    ::SetLastError(error);
    return FALSE;
  }
  DWORD want;
  {
    std::lock_guard lock(mutex_);
    // A capped read still succeeds, so the caller must go by *got and not by the length it asked
    // for.
    want = Limit(length);
  }
  return Win32Calls::Read(file, buffer, want, got);
}

BOOL FaultyWin32Calls::Write(HANDLE file, const void* buffer, DWORD length, DWORD* put) {
  DWORD error = Enter(Win32Call::kWrite, nullptr);
  DWORD want = length;
  {
    std::lock_guard lock(mutex_);
    want = Limit(want);
    if (error == 0 && writes_limited_) {
      if (writes_left_ <= 0) {
        error = writes_error_;
      } else {
        // With 10 bytes left, a write of 16 is cut to 10 and succeeds; that brings the budget to
        // 0, and the next write fails with writes_error_.
        want = static_cast<DWORD>(std::min<std::int64_t>(want, writes_left_));
      }
    }
  }
  if (error != 0) {
    ::SetLastError(error);
    return FALSE;
  }
  const BOOL ok = Win32Calls::Write(file, buffer, want, put);
  // The budget is charged with what the OS reports as written, not with want, so a failed write
  // costs nothing. While a budget is set, put must not be null.
  if (ok) {
    std::lock_guard lock(mutex_);
    if (writes_limited_) writes_left_ -= *put;
  }
  return ok;
}

BOOL FaultyWin32Calls::SetTime(HANDLE file, const FILETIME* creation, const FILETIME* access,
                               const FILETIME* write) {
  if (const DWORD error = Enter(Win32Call::kSetTime, nullptr)) {
    ::SetLastError(error);
    return FALSE;
  }
  return Win32Calls::SetTime(file, creation, access, write);
}

BOOL FaultyWin32Calls::Flush(HANDLE file) {
  if (const DWORD error = Enter(Win32Call::kFlush, nullptr)) {
    ::SetLastError(error);
    return FALSE;
  }
  return Win32Calls::Flush(file);
}

BOOL FaultyWin32Calls::Close(HANDLE file) {
  if (const DWORD error = Enter(Win32Call::kClose, nullptr)) {
    // The handle is released all the same, as CloseHandle's failures of a
    // late write do; only the error is made up.
    Win32Calls::Close(file);
    ::SetLastError(error);
    return FALSE;
  }
  return Win32Calls::Close(file);
}

BOOL FaultyWin32Calls::SetAttributes(const wchar_t* path, DWORD attributes) {
  if (const DWORD error = Enter(Win32Call::kSetAttributes, path)) {
    ::SetLastError(error);
    return FALSE;
  }
  return Win32Calls::SetAttributes(path, attributes);
}

BOOL FaultyWin32Calls::Move(const wchar_t* from, const wchar_t* to, DWORD flags) {
  // The hook is given the old name only.
  if (const DWORD error = Enter(Win32Call::kMove, from)) {
    ::SetLastError(error);
    return FALSE;
  }
  return Win32Calls::Move(from, to, flags);
}

BOOL FaultyWin32Calls::Delete(const wchar_t* path) {
  if (const DWORD error = Enter(Win32Call::kDelete, path)) {
    ::SetLastError(error);
    return FALSE;
  }
  return Win32Calls::Delete(path);
}

}  // namespace replivo::fs
