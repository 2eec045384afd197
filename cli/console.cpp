/*
 * Lines and the status line share one mutex and one reused buffer, while status_ remembers what is
 * drawn so that WriteLine can erase it, print and draw it again. When live_ is false, Status
 * stores nothing, so lines are written plainly.
 */
#include "cli/console.h"

#include "platform/host/terminal.h"

namespace replivo::cli {
namespace {

using host::WriteAll;

// Carriage return, then erase to the end of the line.
constexpr std::string_view kEraseLine = "\r\x1b[K";

}  // namespace

Console::Console(int out_fd, int err_fd, bool live)
    : out_fd_(out_fd), err_fd_(err_fd), live_(live), erase_(kEraseLine) {}

void Console::EraseWithBlanks(int columns) {
  std::lock_guard lock(mutex_);
  // With 80 columns this is 79 blanks: filling the last cell could wrap the cursor to the next
  // row. A width of 1 or less gives none, which keeps a negative count out of the cast.
  erase_ = "\r" + std::string(static_cast<std::size_t>(columns > 1 ? columns - 1 : 0), ' ') + "\r";
}

void Console::Out(std::string_view line) { WriteLine(out_fd_, line); }

void Console::Err(std::string_view line) { WriteLine(err_fd_, line); }

void Console::WriteLine(int fd, std::string_view line) {
  std::lock_guard lock(mutex_);
  const bool status_shown = live_ && !status_.empty();
  // The status line sits on out_fd_, so it is erased there even when the line goes to err_fd_.
  if (status_shown) WriteAll(out_fd_, erase_);
  buffer_.assign(line);
  buffer_.push_back('\n');
  if (status_shown && fd == out_fd_) {
    // One write: the line in place of the status line, and the status below.
    buffer_.append(status_);
    WriteAll(fd, buffer_);
    return;
  }
  WriteAll(fd, buffer_);
  if (status_shown) WriteAll(out_fd_, status_);
}

void Console::Status(std::string_view line) {
  if (!live_) return;
  std::lock_guard lock(mutex_);
  status_.assign(line);
  buffer_.assign(erase_);
  buffer_.append(line);
  WriteAll(out_fd_, buffer_);
}

void Console::ClearStatus() {
  if (!live_) return;
  std::lock_guard lock(mutex_);
  if (status_.empty()) return;
  status_.clear();
  WriteAll(out_fd_, erase_);
}

}  // namespace replivo::cli
