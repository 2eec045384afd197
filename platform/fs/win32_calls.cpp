/*
 * Forwards each member of the call table to its Win32 function, with null for the arguments the
 * table leaves out. Results pass through unexamined, so a caller has to read GetLastError before
 * making another call that could overwrite it. The class adds no data of its own, so one shared
 * instance is enough.
 */
#include "platform/fs/win32_calls.h"

namespace replivo::fs {

HANDLE Win32Calls::Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  return ::CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

BOOL Win32Calls::GetInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  return ::GetFileInformationByHandle(file, info);
}

DWORD Win32Calls::Type(HANDLE file) { return ::GetFileType(file); }

// With a null OVERLAPPED the read starts at the handle's own file position and advances it, so
// repeated calls walk through the file.
BOOL Win32Calls::Read(HANDLE file, void* buffer, DWORD length, DWORD* got) {
  return ::ReadFile(file, buffer, length, got, nullptr);
}

BOOL Win32Calls::Write(HANDLE file, const void* buffer, DWORD length, DWORD* put) {
  return ::WriteFile(file, buffer, length, put, nullptr);
}

BOOL Win32Calls::SetTime(HANDLE file, const FILETIME* creation, const FILETIME* access,
                             const FILETIME* write) {
  return ::SetFileTime(file, creation, access, write);
}

BOOL Win32Calls::Flush(HANDLE file) { return ::FlushFileBuffers(file); }

BOOL Win32Calls::Close(HANDLE file) { return ::CloseHandle(file); }

BOOL Win32Calls::SetAttributes(const wchar_t* path, DWORD attributes) {
  return ::SetFileAttributesW(path, attributes);
}

BOOL Win32Calls::Move(const wchar_t* from, const wchar_t* to, DWORD flags) {
  return ::MoveFileExW(from, to, flags);
}

BOOL Win32Calls::Delete(const wchar_t* path) { return ::DeleteFileW(path); }

Win32Calls& RealWin32Calls() {
  static Win32Calls calls;
  return calls;
}

}  // namespace replivo::fs
