/*
 * Asks the system about a descriptor and writes to it directly, with no buffering in between.
 */
#include "platform/host/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace replivo::host {

// With SIGPIPE ignored, writing to a pipe without a reader fails with EPIPE, and WriteAll returns
// false.
void PrepareStandardOutput() { std::signal(SIGPIPE, SIG_IGN); }

bool IsTerminal(int fd) { return isatty(fd) == 1; }

int TerminalWidth(int fd) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

bool EnableTerminalSequences(int /*fd*/) { return true; }

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // After 3 of 10 bytes, the next round offers the remaining 7.
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace replivo::host
