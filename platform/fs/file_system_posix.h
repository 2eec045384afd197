// The POSIX backend, for tests that need it over a system-call table of their
// own (see posix_calls.h). Everything else uses Default().
#pragma once

#include <memory>

#include "platform/fs/file_system.h"
#include "platform/fs/settings_disk.h"
#include "platform/fs/posix_calls.h"

namespace replivo::fs {

// A POSIX file system over `calls`: every verb goes through them but the
// directory search's reads (fstat, getdents64), which call the OS directly.
// `calls` must outlive the result.
std::unique_ptr<FileSystem> NewPosixFileSystem(PosixCalls& calls);
// The settings verbs of the same backend over `calls`; `calls` must outlive
// the result.
std::unique_ptr<SettingsDisk> NewPosixSettingsDisk(PosixCalls& calls);

}  // namespace replivo::fs
