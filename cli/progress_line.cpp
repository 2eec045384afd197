#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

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

std::string ProgressLine(const ProgressState& state, int columns) {
  const int width = std::max(columns - 1, 0);
  char text[64];
  std::snprintf(text, sizeof text, "%3d%%", static_cast<int>(state.overall));
  std::string fields[5] = {text, "", FormatBytes(state.bytes), FormatBytes(state.rate) + "/s", ""};
  std::snprintf(text, sizeof text, "%zu/%zu files", state.handled, state.total);
  fields[1] = text;
  if (state.flushing) {
    fields[4] = "writing to disk";
  } else if (state.seconds_left) {
    fields[4] = FormatDuration(*state.seconds_left) + " left";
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
