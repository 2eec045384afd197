// The command line of replivo-update:
//
//   replivo-update [--events] [--name-width N] SOURCE DEST
//
// Options may stand anywhere before "--"; everything after "--" is a
// folder, so a folder whose name begins with "-" can still be named.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace replivo::cli {

inline constexpr std::int32_t kDefaultNameWidth = 300;

struct Options {
  bool events = false;                          // the event stream instead of the live line
  std::int32_t name_width = kDefaultNameWidth;  // characters, for the engine's NameWidth
  std::string source;
  std::string dest;
};

struct ParsedCommandLine {
  enum class Outcome { kRun, kHelp, kUsageError };
  Outcome outcome = Outcome::kUsageError;
  Options options;    // meaningful for kRun
  std::string error;  // what is wrong, for kUsageError
};

// `args` are the arguments after the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help; also shown after a usage error.
std::string UsageText();

}  // namespace replivo::cli
