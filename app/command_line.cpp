/*
 * Turns argv into strings, takes one pair of quotes off the first, and compares the result with
 * "/ih".
 */
#include "app/command_line.h"

namespace replivo {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return arguments;
}

std::string_view Unquoted(std::string_view argument) {
  // The size check matters for a lone quote, which is front and back at once and cannot lose two
  // characters.
  if (argument.size() > 1 && argument.front() == '"' && argument.back() == '"') {
    argument.remove_prefix(1);
    argument.remove_suffix(1);
  }
  return argument;
}

bool AsksForInformation(const std::vector<std::string>& arguments) {
  return !arguments.empty() && Unquoted(arguments.front()) == "/ih";
}

}  // namespace replivo
