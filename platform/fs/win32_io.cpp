/*
 * Carries a new file from creation beside its destination to the move over it. A writer calls
 * Create, writes to handle() through WriteAll, then calls Commit; if it stops anywhere before a
 * successful move, the destructor deletes the file. path_ holds that decision, being non-empty
 * just while there is a file to remove.
 */
#include "platform/fs/win32_io.h"

#include <algorithm>

#include "platform/fs/temp_name.h"

namespace replivo::fs::win32 {

// Callers take 0 for success, so a failed call must not come back as 0.
int LastError() {
  const DWORD error = ::GetLastError();
  return error != 0 ? static_cast<int>(error) : ERROR_GEN_FAILURE;
}

std::wstring TempPath(std::wstring_view folder) {
  const std::string name = TempFileName(static_cast<unsigned long>(::GetCurrentProcessId()));
  std::wstring path(folder);
  path.append(name.begin(), name.end());  // ASCII
  return path;
}

std::wstring_view FolderPart(std::wstring_view path) {
  const std::size_t last = path.rfind(L'\\');
  return last == std::wstring_view::npos ? std::wstring_view() : path.substr(0, last + 1);
}

int WriteAll(Win32Calls& calls, HANDLE file, const char* data, std::size_t length) {
  while (length > 0) {
    DWORD put = 0;
    // A length can exceed what a DWORD holds, so one call is capped at 1 GiB: 2.5 GiB goes out as
    // 1, 1 and 0.5.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(length, DWORD{1} << 30));
    if (!calls.Write(file, data, want, &put)) return LastError();
    if (put == 0) return ERROR_WRITE_FAULT;  // a disk file never takes nothing; do not spin
    data += put;
    length -= put;
  }
  return 0;
}

TempFile::~TempFile() {
  // Closed first, because the file was opened without sharing and could not be deleted while open.
  file_.Close();
  if (path_.empty()) return;
  // A read-only file cannot be deleted, and the source's attribute may be
  // on it already.
  if (attributes_set_) calls_.SetAttributes(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
  calls_.Delete(path_.c_str());
}

int TempFile::Create(std::wstring_view folder) {
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    std::wstring path = TempPath(folder);
    const HANDLE handle =
        calls_.Create(path.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
    if (handle != INVALID_HANDLE_VALUE) {
      file_.Reset(handle);
      // Stored only after the open succeeded, so the destructor cannot delete another file that
      // already had the name.
      path_ = std::move(path);
      return 0;
    }
    const int error = LastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;
  }
  return ERROR_FILE_EXISTS;
}

int TempFile::Commit(DWORD attributes, const std::wstring& destination, DWORD move_flags) {
  // The move needs the unshared handle closed, and a write error surfacing here still leaves the
  // destination untouched.
  if (const int error = file_.Close()) return error;
  if (attributes != FILE_ATTRIBUTE_NORMAL) {
    attributes_set_ = true;
    if (!calls_.SetAttributes(path_.c_str(), attributes)) return LastError();
  }
  if (!calls_.Move(path_.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING | move_flags)) return LastError();
  path_.clear();
  return 0;
}

}  // namespace replivo::fs::win32
