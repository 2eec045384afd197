// The command line of replivo-update:
//
//   replivo-update [OPTION]... SOURCE DEST
//
// Options may stand anywhere before "--"; everything after "--" is a
// folder, so a folder whose name begins with "-" can still be named. Short
// options may be run together ("-nv").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace replivo::cli {

inline constexpr std::int32_t kDefaultNameWidth = 300;

struct Options {
  bool events = false;                          // the event stream instead of the live line
  bool dry_run = false;                         // decide, list, write nothing
  bool verbose = false;                         // one line per file copied
  bool quiet = false;                           // error lines only
  bool flush = true;                            // the copies made durable before the end (--no-flush: not)
  std::int32_t name_width = kDefaultNameWidth;  // characters, for the engine's NameWidth
  std::vector<std::string> exclude;             // patterns, --exclude and the files' lines
  std::vector<std::string> exclude_from;        // files of patterns, read before the run
  std::string source;
  std::string dest;
};

struct ParsedCommandLine {
  enum class Outcome { kRun, kHelp, kVersion, kUsageError };
  Outcome outcome = Outcome::kUsageError;
  Options options;    // meaningful for kRun
  std::string error;  // what is wrong, for kUsageError
};

// `args` are the arguments after the program name. --help wins over
// everything else, then --version, then the first mistake.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text of --help.
std::string UsageText();

// The two lines printed for a usage error (each with its line feed).
std::string UsageErrorText(const std::string& error);

// "replivo-update VERSION" and a line feed.
std::string VersionText();

}  // namespace replivo::cli
