// The live line shown on a terminal while the pass runs, and the texts the
// summary shares with it:
//
//    42%  4213/10000 files  12.3 MiB  45.6 MiB/s  /.../photos/2023/img_0042.jpg  67%
//
// overall per cent, files handled of the total, bytes copied, the rate since
// the pass began, the current file shortened to what is left of the width,
// and the per cent of that file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace replivo::cli {

struct ProgressState {
  std::int32_t overall = 0;   // per cent of the files started
  std::size_t handled = 0;    // files started so far
  std::size_t total = 0;      // files in the source
  std::uint64_t bytes = 0;    // bytes copied so far
  double seconds = 0;         // since the pass began
  std::string_view current;   // full path of the current file; empty for none
  std::int32_t file_percent = 0;
};

// The line for `state`, no wider than `columns` - 1 characters, so that a
// terminal never wraps it (a wrapped line cannot be redrawn in place).
std::string ProgressLine(const ProgressState& state, int columns);

// 1023 B, 1.0 KiB, 12.3 MiB, 1.50 GiB, ...
std::string FormatBytes(std::uint64_t bytes);
// FormatBytes of the bytes per second, with "/s".
std::string FormatRate(std::uint64_t bytes, double seconds);

// `text` as the event stream escapes it, with DEL written \x7f as well: a
// file name must never reach a terminal as control sequences.
std::string TerminalSafe(std::string_view text);

// `text` (already terminal-safe) cut to `width` characters: the path rules
// of the from/to text first (folders give way to ".../"), then, when even
// the bare name is too wide, "..." and the end of the name.
std::string FitPath(std::string_view text, int width);

}  // namespace replivo::cli
