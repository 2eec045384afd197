// Pieces the POSIX backend's writers share: the copy and the settings file's
// replacement (posix_copy.cpp, posix_replace.cpp).
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/fs/posix_calls.h"

namespace replivo::fs::posix {

// errno of the call that just failed; EIO should a call fail without one.
int LastError();

// A new temporary file name (temp_name.h) in `folder` (empty or ending in
// the separator).
std::string TempPath(std::string_view folder);

template <class Call>
auto RetryOnSignal(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

// Writes all of `data`; 0 or an errno value.
int WriteAll(PosixCalls& calls, int fd, const char* data, std::size_t length);

}  // namespace replivo::fs::posix
