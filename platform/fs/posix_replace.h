// The settings file's verbs of the POSIX backend, over the same call table as
// the copy (posix_calls.h), so that a test can break a write or the rename.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/posix_calls.h"

namespace replivo::fs {

// FileSystem::ReadWholeFile: EISDIR for a folder of that name.
std::optional<std::string> ReadWholeFilePosix(PosixCalls& calls, const std::string& path, int& error);

// FileSystem::ReadSmallFile: the path is looked at first, so that a pipe
// or a device is never opened (opening some has effects of their own);
// what is opened, with O_NONBLOCK in case the path was swapped meanwhile, is
// looked at again before anything is read, and at most `limit` + 1 bytes
// are read, so that a file growing past `limit` is still refused.
std::optional<std::string> ReadSmallFilePosix(PosixCalls& calls, const std::string& path, std::size_t limit,
                                              int& error);

// FileSystem::ReplaceFile: a temporary file beside `path` (named as the
// copy names it, created O_EXCL), given the permission bits of `path` when
// that exists, fsync, then rename over `path`. 0 or an errno value.
int ReplaceFilePosix(PosixCalls& calls, const std::string& path, std::string_view contents);

}  // namespace replivo::fs
