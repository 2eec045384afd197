#include "platform/fs/posix_io.h"

#include <unistd.h>

#include "platform/fs/temp_name.h"

namespace replivo::fs::posix {

int LastError() { return errno != 0 ? errno : EIO; }

std::string TempPath(std::string_view folder) {
  // Asked once: a process that copies does not fork copies of itself.
  static const unsigned long pid = static_cast<unsigned long>(::getpid());
  std::string path(folder);
  path += TempFileName(pid);
  return path;
}

int WriteAll(PosixCalls& calls, int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = RetryOnSignal([&] { return calls.Write(fd, data, length); });
    if (written < 0) return LastError();
    if (written == 0) return EIO;  // a regular file never takes nothing; do not spin
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace replivo::fs::posix
