/*
 * Copies argv into owned strings; a null entry becomes an empty one, keeping positions.
 */
#include "platform/host/command_line.h"

namespace replivo::host {

std::vector<std::string> CommandLine(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return arguments;
}

}  // namespace replivo::host
