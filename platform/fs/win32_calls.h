// The handful of Win32 calls the Windows file copy is written over.
//
// The copy goes through this table rather than calling the OS directly, so
// that a test can break single calls (a full disk after some bytes, a move
// that fails, a read error) while the real copy algorithm runs unchanged.
//
// Each member behaves exactly like the call it is named after, with the
// arguments the copy uses: it returns what the call returns and, on failure,
// leaves the error for GetLastError. Paths are the wide "\\?\" forms of
// win32_path.h. The defaults call the OS. Members may be called from any
// thread.
#pragma once

#include "platform/fs/win32_api.h"

namespace replivo::fs {

class Win32Calls {
 public:
  virtual ~Win32Calls() = default;

  // CreateFileW(path, access, share, nullptr, disposition, flags, nullptr).
  // The copy opens its source with OPEN_EXISTING and its temporary file with
  // CREATE_NEW, which is how a wrapper tells the two apart.
  virtual HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
  virtual BOOL GetInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION* info);
  virtual DWORD Type(HANDLE file);
  // ReadFile and WriteFile without OVERLAPPED; the others are GetFileType,
  // GetFileInformationByHandle, SetFileTime, CloseHandle, SetFileAttributesW,
  // MoveFileExW and DeleteFileW.
  virtual BOOL Read(HANDLE file, void* buffer, DWORD length, DWORD* got);
  virtual BOOL Write(HANDLE file, const void* buffer, DWORD length, DWORD* put);
  virtual BOOL SetTime(HANDLE file, const FILETIME* creation, const FILETIME* access, const FILETIME* write);
  virtual BOOL Flush(HANDLE file);  // FlushFileBuffers
  virtual BOOL Close(HANDLE file);
  virtual BOOL SetAttributes(const wchar_t* path, DWORD attributes);
  virtual BOOL Move(const wchar_t* from, const wchar_t* to, DWORD flags);
  virtual BOOL Delete(const wchar_t* path);
};

// The table that calls the OS. One process-wide instance.
Win32Calls& RealWin32Calls();

}  // namespace replivo::fs
