// The settings file's verbs of the POSIX backend, over the same call table as
// the copy (posix_calls.h), so that a test can break a write or the rename.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/posix_calls.h"

namespace replivo::fs {

// FileSystem::ReadWholeFile: EISDIR for a folder of that name.
std::optional<std::string> ReadWholeFilePosix(PosixCalls& calls, const std::string& path, int& error);

// FileSystem::ReplaceFile: a temporary file beside `path` (named as the
// copy names it, created O_EXCL), given the permission bits of `path` when
// that exists, fsync, then rename over `path`. 0 or an errno value.
int ReplaceFilePosix(PosixCalls& calls, const std::string& path, std::string_view contents);

}  // namespace replivo::fs
