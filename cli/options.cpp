#include "cli/options.h"

#include <charconv>
#include <limits>
#include <string_view>

namespace replivo::cli {
namespace {

constexpr std::string_view kNameWidth = "--name-width";

// A width is plain decimal digits: no sign, no spaces, within 32 bits.
bool ParseWidth(std::string_view text, std::int32_t& width) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  width = value;
  return true;
}

ParsedCommandLine UsageError(std::string error) {
  ParsedCommandLine parsed;
  parsed.outcome = ParsedCommandLine::Outcome::kUsageError;
  parsed.error = std::move(error);
  return parsed;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  std::vector<std::string> folders;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg.size() < 2 || arg.front() != '-') {
      folders.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help" || arg == "-h") {
      parsed.outcome = ParsedCommandLine::Outcome::kHelp;
      return parsed;
    } else if (arg == "--events") {
      parsed.options.events = true;
    } else if (arg == kNameWidth || arg.starts_with(std::string(kNameWidth) + "=")) {
      std::string_view value;
      if (arg == kNameWidth) {
        if (i + 1 == args.size()) return UsageError("--name-width needs a number");
        value = args[++i];
      } else {
        value = std::string_view(arg).substr(kNameWidth.size() + 1);
      }
      if (!ParseWidth(value, parsed.options.name_width)) {
        return UsageError("--name-width needs a whole number from 0 to " +
                          std::to_string(std::numeric_limits<std::int32_t>::max()) + ", not '" +
                          std::string(value) + "'");
      }
    } else {
      return UsageError("unknown option '" + arg + "'");
    }
  }
  if (folders.size() != 2) {
    return UsageError(folders.size() < 2 ? "SOURCE and DEST are both needed"
                                         : "only SOURCE and DEST may be given");
  }
  parsed.outcome = ParsedCommandLine::Outcome::kRun;
  parsed.options.source = std::move(folders[0]);
  parsed.options.dest = std::move(folders[1]);
  return parsed;
}

std::string UsageText() {
  return R"(Usage: replivo-update [--events] [--name-width N] SOURCE DEST

Brings the folder tree DEST up to date from the folder tree SOURCE: copies
every file that DEST lacks or holds in an older version (modification times
compared at two-second resolution) and creates DEST's folders as it goes.
It never deletes anything, never copies back, and leaves files that exist
only in DEST alone. Each copy is written beside its destination and renamed
into place, so an interrupted run never leaves a partial file behind.

On a terminal it shows a live progress line, error lines on stderr and a
summary at the end; otherwise only the error lines and the summary.

Options:
  --events          instead, print one line per engine event on stdout:
                    start, end, progress N, file-progress N,
                    file-names TEXT, error TEXT. TEXT writes a backslash as
                    \\, CR as \r, LF as \n and other bytes below 0x20 as \xhh.
  --name-width N    shorten each path of file-names to N characters
                    (default 300; 0 leaves the bare file names)
  --help            print this text and exit
  --                end of options: what follows are the two folders

Exit status: 0 when no error line was reported, 1 when one was, 2 for a
usage error or a SOURCE that is not a folder, 130 or 143 when stopped by
SIGINT or SIGTERM (the copy in progress is abandoned cleanly).
)";
}

}  // namespace replivo::cli
