/*
 * Reads a file into memory, with or without a size limit, and replaces a file's contents by way of
 * a temporary one. Both readers share one way of opening and report failure as an empty optional
 * with the code in `error`. The replacement writes, flushes and then moves, so a failure before
 * the move leaves the old file as it was.
 */
#include "platform/fs/win32_replace.h"

#include <algorithm>
#include <cstdint>

#include "platform/fs/file_system.h"
#include "platform/fs/win32_io.h"
#include "platform/fs/win32_path.h"

namespace replivo::fs {

namespace {

// `path` opened for both reads, or INVALID_HANDLE_VALUE with `error` set
// (ERROR_ACCESS_DENIED, which is kIsFolderCode, for a folder of that name).
HANDLE OpenToRead(Win32Calls& calls, const std::string& path, int& error) {
  std::wstring wide;
  // This also sets `error` to 0 when the path converts, so a successful read leaves it at 0.
  if ((error = win32::LongPath(path, wide)) != 0) return INVALID_HANDLE_VALUE;
  // Sharing everything lets other programs write, rename or delete the file during the read, so
  // its size may change under the reader.
  const HANDLE file = calls.Create(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
  if (file == INVALID_HANDLE_VALUE) error = win32::LastError();
  return file;
}

}  // namespace

std::optional<std::string> ReadWholeFileWin32(Win32Calls& calls, const std::string& path, int& error) {
  win32::Handle file(calls, OpenToRead(calls, path, error));
  if (!file.valid()) return std::nullopt;
  std::string contents;
  char buffer[16384];
  for (;;) {
    DWORD got = 0;
    if (!calls.Read(file.get(), buffer, sizeof buffer, &got)) {
      error = win32::LastError();
      return std::nullopt;
    }
    // A successful read of 0 bytes marks the end; no size is asked for beforehand.
    if (got == 0) break;
    contents.append(buffer, got);
  }
  return contents;
}

std::optional<std::string> ReadSmallFileWin32(Win32Calls& calls, const std::string& path, std::size_t limit,
                                              int& error) {
  win32::Handle file(calls, OpenToRead(calls, path, error));
  if (!file.valid()) return std::nullopt;
  ::SetLastError(NO_ERROR);
  const DWORD type = calls.Type(file.get());
  if (type != FILE_TYPE_DISK) {
    // FILE_TYPE_UNKNOWN can be a real answer or a failure. The last error, cleared before the
    // call, tells them apart.
    error = type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR ? win32::LastError() : kNotRegularFileCode;
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!calls.GetInformation(file.get(), &info)) {
    error = win32::LastError();
    return std::nullopt;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    error = kIsFolderCode;
    return std::nullopt;
  }
  // Refuses a large file before reading any of it; the loop below still counts, as the file may
  // grow after this check.
  if (((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow) > limit) {
    error = kTooLargeCode;
    return std::nullopt;
  }
  std::string contents;
  char buffer[16384];
  while (contents.size() <= limit) {
    // Asks for up to one byte past the limit, so that too much data shows itself. With a limit of
    // 100 the first request is 101 bytes: a 100-byte file then gets a request for 1, reads 0 and
    // passes, while a longer one reaches 101 and is refused.
    const auto want = static_cast<DWORD>(std::min(sizeof buffer, limit + 1 - contents.size()));
    DWORD got = 0;
    if (!calls.Read(file.get(), buffer, want, &got)) {
      error = win32::LastError();
      return std::nullopt;
    }
    if (got == 0) break;
    contents.append(buffer, got);
  }
  if (contents.size() > limit) {
    error = kTooLargeCode;
    return std::nullopt;
  }
  return contents;
}

int ReplaceFileWin32(Win32Calls& calls, const std::string& path, std::string_view contents) {
  std::wstring target;
  if (const int error = win32::LongPath(path, target)) return error;
  win32::TempFile temp(calls);
  // Using the target's own folder keeps both names on one volume, so the move is a rename and not
  // a copy.
  if (const int error = temp.Create(win32::FolderPart(target))) return error;
  if (const int error = win32::WriteAll(calls, temp.handle(), contents.data(), contents.size())) return error;
  // Flushed before the move, so that a crash after it finds the new
  // contents under the name, not an empty file.
  if (!calls.Flush(temp.handle())) return win32::LastError();
  // FILE_ATTRIBUTE_NORMAL makes Commit skip setting attributes, so those of the old file are not
  // carried over. The write-through flag holds the call until the move has reached the disk.
  return temp.Commit(FILE_ATTRIBUTE_NORMAL, target, MOVEFILE_WRITE_THROUGH);
}

}  // namespace replivo::fs
