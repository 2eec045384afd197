#include "cli/messages.h"

#include <charconv>
#include <cstring>
#include <type_traits>

#include "cli/progress_line.h"

namespace replivo::cli {
namespace {

constexpr std::string_view kEngineErrorStart = "Error code number: ";

}  // namespace

std::string SystemMessage(int code) {
  // The GNU strerror_r returns the text (possibly in a static buffer of its
  // own), the POSIX one fills the buffer: both forms are handled by taking
  // what comes back when it is a pointer and the buffer otherwise.
  char buffer[256] = "";
  const auto result = strerror_r(code, buffer, sizeof buffer);
  if constexpr (std::is_same_v<decltype(result), char* const>) {
    return result;
  } else {
    return result == 0 ? std::string(buffer) : "error " + std::to_string(code);
  }
}

std::string CopyErrorLine(std::string_view source, std::string_view destination, int code) {
  return std::string(kProgramPrefix) + TerminalSafe(source) + " -> " + TerminalSafe(destination) + ": " +
         SystemMessage(code) + " (" + std::to_string(code) + ")";
}

std::string PathErrorLine(std::string_view path, int code) {
  return std::string(kProgramPrefix) + TerminalSafe(path) + ": " + SystemMessage(code) + " (" +
         std::to_string(code) + ")";
}

std::string PathRefusal(std::string_view path, int code) {
  return std::string(kProgramPrefix) + TerminalSafe(path) + ": " + SystemMessage(code);
}

bool ParseEngineErrorLine(std::string_view line, int& code, std::string_view& path) {
  if (!line.starts_with(kEngineErrorStart)) return false;
  line.remove_prefix(kEngineErrorStart.size());
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), code);
  if (error != std::errc()) return false;
  line.remove_prefix(static_cast<std::size_t>(end - line.data()));
  if (!line.starts_with("  ")) return false;
  path = line.substr(2);
  return true;
}

}  // namespace replivo::cli
