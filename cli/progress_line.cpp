#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "cli/messages.h"
#include "cli/terminal_safe.h"
#include "platform/host/host.h"
#include "presenter/shorten_path.h"

namespace replivo::cli {
namespace {

// Measures a text as the number of characters of its terminal-safe form,
// so that the path rules shorten the raw path, cut only at its own
// separators (on Windows an escape starts with a backslash, the separator
// there), to the width it takes once escaped.
class TerminalSafeMeasurer final : public host::TextMeasurer {
 public:
  int Width(std::string_view text) override { return TerminalSafeWidth(text); }
  // The form of a text cut at its separators is the forms of the pieces
  // put together: widths add up.
  std::optional<std::int64_t> Units(std::string_view text) override { return TerminalSafeWidth(text); }
};

}  // namespace

std::string FormatBytes(std::uint64_t bytes) {
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // Compared with what the value rounds to, so that no "1024.0 KiB" or
  // "10.00 KiB" is printed.
  while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, value < 9.995 ? "%.2f %s" : "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string FormatRate(std::uint64_t bytes, double seconds) {
  const double per_second = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
  return FormatBytes(static_cast<std::uint64_t>(per_second)) + "/s";
}

std::string FitPath(std::string_view path, int width) {
  if (width <= 0) return std::string();
  TerminalSafeMeasurer measurer;
  const std::string shortened = ShortenPath(path, &measurer, width);
  if (TerminalSafeWidth(shortened) <= width) return TerminalSafe(shortened);
  const std::string_view name = shortened;
  if (width <= 3) return TerminalSafe(name.substr(TerminalSafeTail(name, width)));
  return "..." + TerminalSafe(name.substr(TerminalSafeTail(name, width - 3)));
}

namespace {

// An estimate before this much of the pass is a guess from a handful of
// files, and jumps about too much to be read.
constexpr double kFirstEstimateSeconds = 3;

}  // namespace

void RateMeter::Sample(Clock::time_point now, std::uint64_t bytes) {
  samples_.emplace_back(now, bytes);
  // One sample at or before the window's start is kept as its base.
  while (samples_.size() > 2 && samples_[1].first <= now - kWindow) samples_.pop_front();
}

std::uint64_t RateMeter::Rate() const {
  if (samples_.size() < 2) return 0;
  const auto& [first_time, first_bytes] = samples_.front();
  const auto& [last_time, last_bytes] = samples_.back();
  const double seconds = std::chrono::duration<double>(last_time - first_time).count();
  if (seconds <= 0 || last_bytes < first_bytes) return 0;
  return static_cast<std::uint64_t>(static_cast<double>(last_bytes - first_bytes) / seconds);
}

std::optional<double> SecondsLeft(double seconds, double done, std::size_t total) {
  if (seconds < kFirstEstimateSeconds || done <= 0 || total == 0) return std::nullopt;
  const double left = static_cast<double>(total) - done;
  return left <= 0 ? 0 : seconds * left / done;
}

std::string FormatDuration(double seconds) {
  const auto whole = static_cast<std::int64_t>(std::ceil(std::max(seconds, 0.0)));
  char text[48];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                  static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
  }
  return text;
}

std::optional<ByteTotal> TotalBytes(const ProgressState& state) {
  if (state.sized == 0 && state.scanned == 0) return std::nullopt;
  ByteTotal total{state.bytes_sized, state.sized >= state.total};
  if (!total.exact) {
    // The share of the source bytes that the run copies, as far as it has
    // come; all of them before it has come to any.
    const double share = state.source_sized > 0 ? static_cast<double>(state.bytes_sized) /
                                                      static_cast<double>(state.source_sized)
                                                : 1.0;
    // The source bytes of the files not reached yet that the scan has
    // found, and the files beyond both at the average size of those known.
    double rest = 0;
    std::size_t known = state.sized;
    double known_bytes = static_cast<double>(state.source_sized);
    if (state.scanned > state.sized) {
      rest = state.bytes_scanned > state.source_sized ? static_cast<double>(state.bytes_scanned - state.source_sized) : 0;
      known = state.scanned;
      known_bytes = static_cast<double>(state.bytes_scanned);
    }
    if (state.total > known) rest += static_cast<double>(state.total - known) * known_bytes / static_cast<double>(known);
    total.bytes += static_cast<std::uint64_t>(std::min(rest * share, 0x1p63));
  }
  // A file that grew while it was copied may have given more than it said.
  total.bytes = std::max(total.bytes, state.bytes);
  return total;
}

std::int32_t OverallPercent(const ProgressState& state) {
  const std::optional<ByteTotal> total = TotalBytes(state);
  if (total && total->bytes > 0) {
    // 100% only once every byte is copied, also where a double rounds.
    const auto percent = static_cast<std::int32_t>(static_cast<double>(state.bytes) * 100 /
                                                   static_cast<double>(total->bytes));
    return state.bytes < total->bytes ? std::min(percent, 99) : 100;
  }
  if (state.total == 0) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint64_t>(std::min(state.sized, state.total)) * 100 / state.total);
}

std::optional<double> TimeLeft(const ProgressState& state) {
  if (state.flushing || state.seconds < kFirstEstimateSeconds) return std::nullopt;
  const std::optional<ByteTotal> total = TotalBytes(state);
  if (total && total->bytes > 0) {
    if (state.rate == 0) return std::nullopt;
    return static_cast<double>(total->bytes - state.bytes) / static_cast<double>(state.rate);
  }
  return SecondsLeft(state.seconds, static_cast<double>(state.sized), state.total);
}

std::string ProgressLine(const ProgressState& state, int columns) {
  const int width = std::max(columns - 1, 0);
  char text[64];
  std::snprintf(text, sizeof text, "%3d%%", static_cast<int>(OverallPercent(state)));
  std::string fields[5] = {text, FormatBytes(state.bytes), "", FormatBytes(state.rate) + "/s", ""};
  // No total while it is 0: nothing to copy found yet, or empty files only.
  if (const std::optional<ByteTotal> total = TotalBytes(state); total && total->bytes > 0) {
    fields[1] += (total->exact ? " of " : " of ~") + FormatBytes(total->bytes);
  }
  // The noun agrees with the total: "1/1 file", "1/2 files".
  fields[2] = std::to_string(state.handled) + "/" + Counted(state.total, "file", "files");
  if (state.flushing) {
    fields[4] = "writing to disk";
  } else if (const std::optional<double> left = TimeLeft(state)) {
    fields[4] = FormatDuration(*left) + " left";
  }

  // The fixed fields are ASCII: bytes are characters there. The first one
  // that does not fit ends the line, so every field shown is whole and a
  // field never appears without those before it.
  std::string line;
  for (const std::string& field : fields) {
    if (field.empty()) continue;
    const std::size_t gap = line.empty() ? 0 : 2;
    if (line.size() + gap + field.size() > static_cast<std::size_t>(width)) return line;
    line.append(gap, ' ').append(field);
  }

  if (!state.current.empty() && !state.flushing) {
    std::snprintf(text, sizeof text, "  %3d%%", static_cast<int>(state.file_percent));
    // The file needs its two spaces in front and a few characters of its own
    // to be worth showing.
    const int room = width - static_cast<int>(line.size()) - 2 - static_cast<int>(std::string_view(text).size());
    if (room >= 8) {
      line += "  ";
      line += FitPath(state.current, room);
      line += text;
    }
  }
  return line;
}

}  // namespace replivo::cli
