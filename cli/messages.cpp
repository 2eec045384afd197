#include "cli/messages.h"

#include "cli/terminal_safe.h"
#include "platform/fs/file_system.h"

namespace replivo::cli {
namespace {

// A destination folder that is a link out of DEST, or lies below one.
constexpr std::string_view kOutsideMessage = "The folder leads outside the destination";

}  // namespace

std::string Counted(std::uint64_t count, std::string_view singular, std::string_view plural) {
  return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

std::string SystemMessage(int code) { return fs::ErrorMessage(code); }

std::string CopyErrorLine(std::string_view source, std::string_view destination, int code) {
  return std::string(kProgramPrefix) + TerminalSafe(source) + " -> " + TerminalSafe(destination) + ": " +
         (code == fs::kOutsideCode ? std::string(kOutsideMessage) : SystemMessage(code)) + " (" +
         std::to_string(code) + ")";
}

std::string NotTriedLine(std::uint64_t count, int code) {
  return std::string(kProgramPrefix) + Counted(count, "file", "files") + " not tried: " + SystemMessage(code) + " (" + std::to_string(code) + ")";
}

std::string PathErrorLine(std::string_view path, int code) {
  return std::string(kProgramPrefix) + TerminalSafe(path) + ": " + SystemMessage(code) + " (" +
         std::to_string(code) + ")";
}

std::string PathRefusal(std::string_view path, int code) {
  return std::string(kProgramPrefix) + TerminalSafe(path) + ": " + SystemMessage(code);
}

std::string MissingParentRefusal(std::string_view dest) {
  // The folder with its separator (a drive's root keeps its own), the last
  // name without the separators that may end it.
  const std::string_view parent = fs::ContainingFolder(dest);
  std::string_view name = dest.substr(parent.size());
  while (!name.empty() && fs::IsSeparator(name.back())) name.remove_suffix(1);
  return std::string(kProgramPrefix) + "No folder " + TerminalSafe(parent) + " to make " + TerminalSafe(name) + " in";
}

}  // namespace replivo::cli
