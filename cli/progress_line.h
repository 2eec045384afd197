// The live line shown on a terminal while the pass runs, and the texts the
// summary shares with it:
//
//    42%  12.0 MiB of ~28.6 MiB  5001/10000 files  585.9 KiB/s  0:29 left  /.../2023/img_0042.jpg   67%
//
// the per cent of the bytes the run copies, the bytes copied of their total,
// files handled of the files in the source, the rate over the last few
// seconds, the time left (once it can be told), then the current file,
// shortened to what is left of the width, with the per cent of that file.
// While the copies are flushed, "writing to disk" stands in place of the
// time left and the file. On a narrow terminal whole fields give way from
// the right, the file first; a figure is never cut.
//
// What a file adds to the copying is known only once the pass has reached
// it (its copy reports its size, or it is left alone or fails and adds
// nothing). Until every file is reached the total is an estimate, shown
// as "~": the bytes the files reached so far copy, and for the rest their
// source sizes, where a scan ahead of the pass has found them
// (source_sizes.h), at the share of the source bytes reached that was
// copied; the files beyond the scan at the average of those known. Once
// the last file is reached it is exact. The per cent and the time left go
// by that total, so a big file the pass comes to late is in the total from
// the start (or, without the scan, makes it grow when it is reached)
// instead of the line standing at 99% while it is copied. A run that has
// found nothing to copy yet goes by files.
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
  std::size_t handled = 0;            // files started so far
  std::size_t total = 0;              // files in the source
  // Files whose share of the copying is known: those finished, and the
  // current one once its copy has reported its size.
  std::size_t sized = 0;
  std::uint64_t bytes_sized = 0;      // the bytes those files copy (one left alone or failed: none)
  std::uint64_t source_sized = 0;     // the source sizes of those files, copied or not
  // The files from the first on whose source sizes the scan ahead has
  // found, and the sum of those sizes; 0 and 0 without a scan.
  std::size_t scanned = 0;
  std::uint64_t bytes_scanned = 0;
  std::uint64_t bytes = 0;            // bytes copied so far
  std::uint64_t rate = 0;             // bytes a second, lately
  double seconds = 0;                 // since the pass began
  std::string_view current{};         // full path of the current file; empty for none
  std::int32_t file_percent = 0;
  bool flushing = false;              // the pass is done and its data is being written to the disk
};

// The bytes the run copies, as far as `state` tells them (see above).
struct ByteTotal {
  std::uint64_t bytes = 0;
  bool exact = false;  // every file reached: no estimate
};
// None before any file is sized.
std::optional<ByteTotal> TotalBytes(const ProgressState& state);
// 0 to 100: of the total bytes; by files while that total is 0 (nothing to
// copy found yet, or only empty files).
std::int32_t OverallPercent(const ProgressState& state);
// From the byte rate and the bytes left of the total; by files, as
// SecondsLeft, while that total is 0. None in the first seconds, while
// nothing moves, and during the flush.
std::optional<double> TimeLeft(const ProgressState& state);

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
// it is done: `done` units of `total` (files). None in the first seconds (a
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
