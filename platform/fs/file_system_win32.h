// The Windows backend, for tests that need it over a call table of their own
// (see win32_calls.h). Everything else uses Default().
#pragma once

#include <memory>

#include "platform/fs/file_system.h"
#include "platform/fs/settings_disk.h"
#include "platform/fs/win32_calls.h"

namespace replivo::fs {

// A Windows file system whose CopyFile and ReadWholeFile run over `calls`;
// the other verbs call the OS directly. `calls` must outlive the result.
std::unique_ptr<FileSystem> NewWin32FileSystem(Win32Calls& calls);
// The settings verbs of the same backend, ReadSmallFile and ReplaceFile over
// `calls`; `calls` must outlive the result.
std::unique_ptr<SettingsDisk> NewWin32SettingsDisk(Win32Calls& calls);

// FILETIME (100 ns since 1601) to and from the layer's time (since 1970).
FileTime FromFiletime(const FILETIME& time);
FILETIME ToFiletime(const FileTime& time);

}  // namespace replivo::fs
