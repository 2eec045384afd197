// The command's output: whole lines to stdout and stderr, and on a terminal
// one live status line that is redrawn in place.
//
// Threads: every member may be called from any thread. Each call holds one
// lock while it writes, and writes each line with a single write() where the
// OS allows, so lines from two threads never mix and each is out (flushed)
// when the call returns. A write error (a closed pipe) is ignored: losing
// the output must not stop an update half-way.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace replivo::cli {

class Console {
 public:
  // `live` draws the status line on `out_fd`, which must then be a terminal.
  Console(int out_fd, int err_fd, bool live);

  // `line` and a line feed on stdout. On a terminal the status line is
  // taken away first and drawn again below.
  void Out(std::string_view line);
  // The same on stderr.
  void Err(std::string_view line);
  // Replaces the status line (no line feed; it must fit the terminal's
  // width). Does nothing unless live.
  void Status(std::string_view line);
  // Takes the status line away.
  void ClearStatus();

  bool live() const { return live_; }

  // Takes the status line away with a carriage return, `columns` - 1 blanks
  // and another carriage return instead of the erase sequence, for a
  // terminal that does not understand it (a Windows console without
  // virtual-terminal processing). Call before the first line.
  void EraseWithBlanks(int columns);

 private:
  void WriteLine(int fd, std::string_view line);

  const int out_fd_;
  const int err_fd_;
  const bool live_;
  std::mutex mutex_;
  std::string erase_;   // what takes the status line away
  std::string status_;  // what the status line shows; empty when none
  std::string buffer_;
};

}  // namespace replivo::cli
