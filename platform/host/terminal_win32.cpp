// The descriptors are the C runtime's; the console calls take the handle
// each one wraps.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <climits>

#include "platform/host/terminal.h"

namespace replivo::host {
namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

void PrepareStandardOutput() {
  _setmode(kStandardOutput, _O_BINARY);
  _setmode(kStandardError, _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
}

bool IsTerminal(int fd) {
  DWORD mode = 0;
  // The call succeeds only on a console handle, so a file or a pipe gives false; the mode itself
  // is not used.
  return ::GetConsoleMode(HandleOf(fd), &mode) != 0;
}

int TerminalWidth(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (::GetConsoleScreenBufferInfo(HandleOf(fd), &info)) {
    // Both edges are inclusive: columns 0 to 79 give 80. The visible window counts, not the screen
    // buffer, which may be wider.
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (width > 0) return width;
  }
  return 80;
}

bool EnableTerminalSequences(int fd) {
  const HANDLE handle = HandleOf(fd);
  DWORD mode = 0;
  if (!::GetConsoleMode(handle, &mode)) return false;
  // The flag is added to the mode just read, so the console's other output settings stay as they
  // were.
  return ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // _write returns its count as an int, so a chunk stops at INT_MAX; 3 GiB needs at least two
    // rounds.
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(data.size(), INT_MAX));
    const int written = _write(fd, data.data(), chunk);
    if (written < 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace replivo::host
