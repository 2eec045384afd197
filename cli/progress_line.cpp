#include "cli/progress_line.h"

#include <algorithm>
#include <cstdio>

#include "cli/event_text.h"
#include "engine/shorten_path.h"

namespace replivo::cli {
namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The last `count` characters of `text` (UTF-8 sequences count as one).
std::string_view LastCharacters(std::string_view text, int count) {
  std::size_t start = text.size();
  while (start > 0 && count > 0) {
    --start;
    if (!IsContinuationByte(text[start])) --count;
  }
  while (start > 0 && start < text.size() && IsContinuationByte(text[start])) --start;
  return text.substr(start);
}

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

std::string TerminalSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t del = std::min(text.find('\x7f', start), text.size());
    AppendEscaped(text.substr(start, del - start), out);
    if (del == text.size()) break;
    out += "\\x7f";
    start = del + 1;
  }
  return out;
}

std::string FitPath(std::string_view text, int width) {
  if (width <= 0) return std::string();
  std::string shortened = ShortenPath(text, nullptr, width);
  if (TextWidth(nullptr, shortened) <= width) return shortened;
  if (width <= 3) return std::string(LastCharacters(shortened, width));
  return "..." + std::string(LastCharacters(shortened, width - 3));
}

std::string ProgressLine(const ProgressState& state, int columns) {
  const int width = std::max(columns - 1, 0);
  char head[96];
  std::snprintf(head, sizeof head, "%3d%%  %zu/%zu files  ", static_cast<int>(state.overall), state.handled,
                state.total);
  std::string line = head;
  line += FormatBytes(state.bytes);
  line += "  ";
  line += FormatRate(state.bytes, state.seconds);

  if (!state.current.empty()) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "  %3d%%", static_cast<int>(state.file_percent));
    // The file needs its two spaces in front and a few characters of its own
    // to be worth showing.
    const int room = width - static_cast<int>(line.size()) - 2 - static_cast<int>(std::string_view(tail).size());
    if (room >= 8) {
      line += "  ";
      line += FitPath(TerminalSafe(state.current), room);
      line += tail;
    }
  }
  // The fixed part is ASCII: bytes are characters here.
  if (TextWidth(nullptr, line) > width) line.resize(static_cast<std::size_t>(width));
  return line;
}

}  // namespace replivo::cli
