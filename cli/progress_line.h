// The live line shown on a terminal while the pass runs, and the texts the
// summary shares with it:
//
//    42%  4213/10000 files  12.3 MiB  45.6 MiB/s  0:42 left  /.../2023/img_0042.jpg  67%
//
// overall per cent, files handled of the total, bytes copied, the rate over
// the last few seconds, the time left (once it can be told), then the
// current file, shortened to what is left of the width, with the per cent
// of that file. While the copies are flushed, "writing to disk" stands in
// place of the time left and the file. On a narrow terminal whole fields
// give way from the right, the file first; a figure is never cut.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace replivo::cli {

struct ProgressState {
  std::int32_t overall = 0;              // per cent of the files started
  std::size_t handled = 0;               // files started so far
  std::size_t total = 0;                 // files in the source
  std::uint64_t bytes = 0;               // bytes copied so far
  std::uint64_t rate = 0;                // bytes a second, lately
  std::optional<double> seconds_left;    // none until it can be told
  std::string_view current;              // full path of the current file; empty for none
  std::int32_t file_percent = 0;
  bool flushing = false;                 // the pass is done and its data is being written to the disk
};

// The line for `state`, no wider than `columns` - 1 characters, so that a
// terminal never wraps it (a wrapped line cannot be redrawn in place).
std::string ProgressLine(const ProgressState& state, int columns);

// The rate of the bytes copied over the last few seconds, from samples
// taken as the line is drawn.
class RateMeter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kWindow{5};

  // Takes the bytes copied so far at `now` (times never go back).
  void Sample(Clock::time_point now, std::uint64_t bytes);
  // Bytes a second between the oldest sample of the window and the newest;
  // 0 before two samples apart in time.
  std::uint64_t Rate() const;

 private:
  std::deque<std::pair<Clock::time_point, std::uint64_t>> samples_;
};

// The time the pass still needs, from how long it has run and how much of
// it is done: `done` counts the files finished plus the part of the current
// file already copied, out of `total` files. None in the first seconds (a
// guess from a handful of files is no estimate) and none before any part is
// done.
std::optional<double> SecondsLeft(double seconds, double done, std::size_t total);

// 1023 B, 1.0 KiB, 12.3 MiB, 1.50 GiB, ...
std::string FormatBytes(std::uint64_t bytes);
// FormatBytes of the bytes per second, with "/s".
std::string FormatRate(std::uint64_t bytes, double seconds);
// 0:07, 12:34, 1:02:03 (whole seconds, rounded up).
std::string FormatDuration(double seconds);

// `path` made terminal-safe (terminal_safe.h) and cut to `width`
// characters of that form: the path rules of the from/to text first
// (folders give way to ".../"), then, when even the bare name is too wide,
// "..." and the end of the name. A cut falls between the path's own bytes
// and characters, never inside an escape or a UTF-8 sequence.
std::string FitPath(std::string_view path, int width);

}  // namespace replivo::cli
