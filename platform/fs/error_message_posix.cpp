#include <cstring>
#include <string>
#include <type_traits>

#include "platform/fs/file_system.h"

namespace replivo::fs {

std::string ErrorMessage(int error) {
  // The GNU strerror_r returns the text (possibly in a static buffer of its
  // own), the POSIX one fills the buffer: both forms are handled by taking
  // what comes back when it is a pointer and the buffer otherwise.
  char buffer[256] = "";
  const auto result = strerror_r(error, buffer, sizeof buffer);
  if constexpr (std::is_same_v<decltype(result), char* const>) {
    return result;
  } else {
    return result == 0 ? std::string(buffer) : "error " + std::to_string(error);
  }
}

}  // namespace replivo::fs
