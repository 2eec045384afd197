#include "cli/messages.h"

#include "cli/progress_line.h"
#include "platform/fs/file_system.h"

namespace replivo::cli {

std::string SystemMessage(int code) { return fs::ErrorMessage(code); }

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

}  // namespace replivo::cli
