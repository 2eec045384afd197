// A Win32Calls table that breaks chosen calls of the real Windows copy, for
// the failures a real folder cannot produce on demand: a disk that fills up
// mid-copy, a read error, a move or a time that cannot be set, a source gone
// by the time it is opened, a flush that fails. The settings file's verbs
// (ReadWholeFile, ReplaceFile) run over the same calls.
//
// Every call that is not broken goes to the OS. All members may be called
// from any thread; the hook runs on the thread of the copy, with no lock held.
#pragma once

#include "platform/fs/win32_api.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/fs/win32_calls.h"
#include "platform/fs/testing/fault_schedule.h"

namespace replivo::fs {

// The calls of the copy, as a fault names them. A create with CREATE_NEW is
// the temporary file's, any other is the source's.
enum class Win32Call {
  kCreateSource,
  kCreateTemp,
  kGetInformation,
  kType,
  kRead,
  kWrite,
  kSetTime,
  kFlush,
  kClose,
  kSetAttributes,
  kMove,
  kDelete,
};
inline constexpr int kWin32CallCount = 12;

class FaultyWin32Calls : public Win32Calls {
 public:
  // Calls of `call` fail with `error`: the next `skip` still go through, then
  // `times` of them fail (-1: every one that follows). Replaces an earlier
  // Fail of the same call.
  void Fail(Win32Call call, DWORD error, int skip = 0, int times = -1);
  // Once `bytes` more have been written (over all copies), the write that
  // crosses the mark comes up short and the next fails with `error`, as a
  // disk that fills up does.
  void FailWritesAfter(std::int64_t bytes, DWORD error = ERROR_DISK_FULL);
  // Read and Write move at most `bytes` per call: many chunks from a small
  // file, and short writes.
  void LimitTransfers(std::size_t bytes);
  // Called before every call with the call and its path (nullptr for calls
  // on a handle), e.g. to change the disk at that very moment.
  void SetHook(std::function<void(Win32Call call, const wchar_t* path)> hook);
  // Forgets every fault, the hook and the counts.
  void Reset();
  // How many times `call` was made, failed ones included.
  int Count(Win32Call call) const;

  HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override;
  BOOL GetInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) override;
  DWORD Type(HANDLE file) override;
  BOOL Read(HANDLE file, void* buffer, DWORD length, DWORD* got) override;
  BOOL Write(HANDLE file, const void* buffer, DWORD length, DWORD* put) override;
  BOOL SetTime(HANDLE file, const FILETIME* creation, const FILETIME* access, const FILETIME* write) override;
  BOOL Flush(HANDLE file) override;
  BOOL Close(HANDLE file) override;
  BOOL SetAttributes(const wchar_t* path, DWORD attributes) override;
  BOOL Move(const wchar_t* from, const wchar_t* to, DWORD flags) override;
  BOOL Delete(const wchar_t* path) override;

 private:

  // Counts the call, runs the hook, and returns the error to fail it with
  // (0: let it through).
  DWORD Enter(Win32Call call, const wchar_t* path);
  // For Read and Write: the length they may move.
  DWORD Limit(DWORD length) const;

  mutable std::mutex mutex_;
  FaultSchedule<Win32Call, DWORD, kWin32CallCount> schedule_;
  bool writes_limited_ = false;
  std::int64_t writes_left_ = 0;
  DWORD writes_error_ = 0;
  std::size_t transfer_limit_ = 0;  // 0: none
  std::function<void(Win32Call, const wchar_t*)> hook_;
};

}  // namespace replivo::fs
