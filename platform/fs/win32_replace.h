// The settings file's verbs of the Windows backend, over the same call table
// as the copy (win32_calls.h), so that a test can break a write or the move.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/win32_calls.h"

namespace replivo::fs {

// FileSystem::ReadWholeFile. Opened with every sharing mode, so that it
// never stands in the way of another program.
std::optional<std::string> ReadWholeFileWin32(Win32Calls& calls, const std::string& path, int& error);

// FileSystem::ReadSmallFile, opened as ReadWholeFileWin32 opens it: what
// the handle leads to must be a file on a disk (GetFileType) of at most
// `limit` bytes (GetFileInformationByHandle), and at most `limit` + 1 bytes
// are read, so that a file growing past `limit` is still refused.
std::optional<std::string> ReadSmallFileWin32(Win32Calls& calls, const std::string& path, std::size_t limit,
                                              int& error);

// FileSystem::ReplaceFile: a temporary file beside `path` (as the copy makes
// it), FlushFileBuffers, then MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH. A read-only `path` is refused by the move, as
// Windows refuses to replace it. 0 or a GetLastError number.
int ReplaceFileWin32(Win32Calls& calls, const std::string& path, std::string_view contents);

}  // namespace replivo::fs
