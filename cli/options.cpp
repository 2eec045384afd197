/*
 * Turns the arguments into Options or into a reason to stop, and holds the texts of help, version
 * and usage errors. ParseCommandLine makes a Parser for one call; its Parse walks the arguments,
 * hands the options to Short or Long and collects the rest as folders. Both record what they find
 * in members they share, and only after the walk does Parse weigh those into a single outcome.
 * Long may move the walk's index forward, so that an option's value is not read again as an
 * argument. Nothing is printed here: the texts are returned to the caller.
 */
#include "cli/options.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

#include "cli/messages.h"
#include "cli/terminal_safe.h"
#include "platform/fs/file_system.h"

namespace replivo::cli {
namespace {

// A width is plain decimal digits: no sign, no spaces, within 32 bits.
bool ParseWidth(std::string_view text, std::int32_t& width) {
  // from_chars reads a leading minus for a signed type, so "-5" has to be refused by this test of
  // the first character.
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Two different failures: "2147483648" is all digits but sets an error as out of range, while
  // "12x" sets none and merely stops at the 'x'. `width` is written only after both tests, so a
  // refused text leaves the caller's value as it was.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  width = value;
  return true;
}

// Reads the arguments one by one; keeps the first mistake and goes on, so
// that a --help further on still wins.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  // For one call per Parser: the options are moved out at the end, and the flags and the first
  // mistake are never reset.
  ParsedCommandLine Parse() {
    std::vector<std::string> folders;
    bool options_done = false;
    for (i_ = 0; i_ < args_.size(); ++i_) {
      const std::string& arg = args_[i_];
      // A lone "-" and an empty argument are too short to be options and count as folders. After
      // "--" even "--help" is a folder.
      if (options_done || arg.size() < 2 || arg.front() != '-') {
        folders.push_back(arg);
      } else if (arg == "--") {
        options_done = true;
      } else if (arg.starts_with("--")) {
        Long(arg);
      } else {
        // No short option takes a value, so each letter stands for itself: "-nv" is Short('n'),
        // then Short('v').
        for (std::size_t k = 1; k < arg.size(); ++k) Short(arg[k]);
      }
    }
    ParsedCommandLine parsed;
    // Tested before the folders are counted, so that --help or --version alone is not refused for
    // lacking SOURCE and DEST.
    if (help_) {
      parsed.outcome = ParsedCommandLine::Outcome::kHelp;
      return parsed;
    }
    if (version_) {
      parsed.outcome = ParsedCommandLine::Outcome::kVersion;
      return parsed;
    }
    // These checks look at the command line as a whole, so they wait for the end of the walk; a
    // mistake met during the walk is reported instead of them.
    if (!error_ && folders.size() != 2) {
      Fail(folders.size() < 2 ? "SOURCE and DEST are both needed" : "only SOURCE and DEST may be given");
    }
    if (!error_ && options_.quiet && options_.verbose) Fail("--quiet and --verbose cannot be used together");
    if (!error_ && options_.events && (options_.quiet || options_.verbose)) {
      Fail("--events cannot be used with --quiet or --verbose");
    }
    if (error_) {
      parsed.outcome = ParsedCommandLine::Outcome::kUsageError;
      parsed.error = *error_;
      return parsed;
    }
    parsed.outcome = ParsedCommandLine::Outcome::kRun;
    // The move replaces all of parsed.options, so the two paths must be set after it. folders
    // holds exactly two entries here, since any other count has ended as a usage error.
    parsed.options = std::move(options_);
    parsed.options.source = fs::NativePath(std::move(folders[0]));
    parsed.options.dest = fs::NativePath(std::move(folders[1]));
    return parsed;
  }

 private:
  void Fail(std::string error) {
    // Returns normally and does not end the walk; later mistakes are dropped, so the user sees the
    // one that comes first.
    if (!error_) error_ = std::move(error);
  }

  void Short(char letter) {
    switch (letter) {
      case 'h':
        help_ = true;
        break;
      case 'n':
        options_.dry_run = true;
        break;
      case 'v':
        options_.verbose = true;
        break;
      case 'q':
        options_.quiet = true;
        break;
      default:
        Fail("unknown option '-" + TerminalSafe(std::string_view(&letter, 1)) + "'");
    }
  }

  void Long(const std::string& arg) {
    const std::size_t equals = arg.find('=');
    // Split at the first '=' only: "--exclude=a=b" is the name "--exclude" and the value "a=b".
    // "--exclude=" has an empty value, which still differs from having none, so the next argument
    // is not taken.
    const std::string name = arg.substr(0, equals);
    std::optional<std::string> inline_value;
    if (equals != std::string::npos) inline_value = arg.substr(equals + 1);

    // flag and value put `name` into their messages unescaped; that holds because they are called
    // only once it has equalled a known option.
    const auto flag = [&](bool& target) {
      if (inline_value) return Fail("option '" + name + "' takes no value");
      target = true;
    };
    // The value after '=' or in the next argument.
    const auto value = [&](const char* what) -> std::optional<std::string> {
      // The next argument is taken whatever it looks like: in "--exclude --quiet" the pattern is
      // "--quiet". Advancing i_ makes the loop in Parse go on behind it. An empty result means
      // that Fail has been called, so callers just skip their work.
      if (inline_value) return inline_value;
      if (i_ + 1 == args_.size()) {
        Fail("option '" + name + "' needs " + what);
        return std::nullopt;
      }
      return args_[++i_];
    };

    if (name == "--help") {
      help_ = true;
    } else if (name == "--version") {
      version_ = true;
    } else if (name == "--events") {
      flag(options_.events);
    } else if (name == "--dry-run") {
      flag(options_.dry_run);
    } else if (name == "--verbose") {
      flag(options_.verbose);
    } else if (name == "--quiet") {
      flag(options_.quiet);
    } else if (name == "--no-flush") {
      // flag can only set its target to true, while this option clears one; the local stays false
      // when a value was wrongly given, and flush then keeps its default.
      bool no_flush = false;
      flag(no_flush);
      if (no_flush) options_.flush = false;
    } else if (name == "--exclude") {
      if (auto pattern = value("a PATTERN")) options_.exclude.push_back(std::move(*pattern));
    } else if (name == "--exclude-from") {
      // Only the file's name is kept here; its patterns are read after parsing.
      if (auto file = value("a FILE")) options_.exclude_from.push_back(std::move(*file));
    } else if (name == "--name-width") {
      const auto width = value("a number");
      // A missing number has already been reported by value, so only one that is present is
      // parsed. When the option is repeated, the last valid number stays.
      if (width && !ParseWidth(*width, options_.name_width)) {
        Fail("--name-width needs a whole number from 0 to " +
             std::to_string(std::numeric_limits<std::int32_t>::max()) + ", not '" + TerminalSafe(*width) + "'");
      }
    } else {
      Fail("unknown option '" + TerminalSafe(name) + "'");
    }
  }

  // A reference, not a copy: the vector must outlive the Parser.
  const std::vector<std::string>& args_;
  std::size_t i_ = 0;
  Options options_;
  bool help_ = false;
  bool version_ = false;
  std::optional<std::string> error_;
};

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) { return Parser(args).Parse(); }

// `error` goes in as it stands, so text taken from the arguments must be made terminal-safe
// before, as the calls of Fail do.
std::string UsageErrorText(const std::string& error) {
  return std::string(kProgramPrefix) + error + "\nTry 'replivo-update --help' for more information.\n";
}

// The version is joined to its neighbours as adjacent literals, so REPLIVO_VERSION must be defined
// as a string literal.
std::string VersionText() { return "replivo-update " REPLIVO_VERSION "\n"; }

// A raw string, so backslashes such as those in \r and \xhh are printed as written; a closing
// parenthesis directly followed by a double quote would end it. The default of 300 is typed out in
// it and must be changed together with kDefaultNameWidth.
std::string UsageText() {
  return R"(Usage: replivo-update [OPTION]... SOURCE DEST

Brings the folder tree DEST up to date from the folder tree SOURCE: copies
every file that DEST lacks or holds in an older version (modification times
compared at two-second resolution) and creates DEST's folders as it goes.
It never deletes anything, never copies back, and leaves files that exist
only in DEST alone. Each copy is written beside its destination and renamed
into place, so an interrupted run never leaves a partial file behind. A
missing DEST is created, only DEST itself: a DEST that is not a folder,
cannot be made, or whose parent folder is missing (a stick that is not
mounted) stops the command before any file is tried, with exit status 2.

On a terminal it shows a live line, error lines on stderr and a summary at
the end; otherwise only the error lines and the summary. The live line
   42%  12.0 MiB of ~28.6 MiB  501/1000 files  2.00 MiB/s  0:09 left
the per cent of the bytes to copy, the bytes copied of that total ("~": an
estimate until the last file is reached: the files not reached yet by their
sizes, looked up ahead of the run, at the share of the bytes reached so far
that was copied), files handled of the total, the rate over the last few
seconds, the time left at that rate once it can be told, then the current
file with its per cent. An error line reads
  replivo-update: SOURCE-FILE -> DEST-FILE: the system's message (errno)
In the paths it prints, CR is written as \r, LF as \n, other controls
(below 0x20, DEL, U+0080 to U+009F) and bytes that are not UTF-8 as \xhh
for each byte, and a name's own backslash as \\.

A folder of DEST reached through a link that leads outside DEST (a symbolic
link; on Windows a junction too) is never written through: each file below
it gets an error line saying that the folder leads outside the destination,
and the link stays as it is.

Before it ends (after a stop too) it waits until what it copied is on the
disk, so that a power cut or a drive pulled after the summary loses
nothing; the summary's time gives the part this flush took. A flush that
fails is an error line on DEST. A file in DEST with the source's time but
another size (a copy cut short) is copied again.

Options:
  -n, --dry-run          decide every file as a run would but write nothing
                         (no folder, no file): print "new PATH" or
                         "update PATH" for each file that would be copied,
                         PATH relative to SOURCE, an error line for each
                         copy the run would fail to start (a source it
                         cannot read, a folder in the way), then the
                         summary of what a run would copy
  -v, --verbose          print "new PATH" or "update PATH" on stdout for
                         each file as it has been copied
  -q, --quiet            no live line and no summary: error lines only
      --no-flush         end without waiting for the copies to reach the
                         disk (for scripts that sync it themselves)
      --exclude PATTERN  leave out of the walk every file and folder that
                         PATTERN matches (may be given many times); an
                         excluded folder is not looked into at all
      --exclude-from FILE
                         the same for every line of FILE (a pipe too);
                         empty lines and lines starting with '#' are
                         skipped
      --events           instead of the live line, error lines and summary,
                         print one line per engine event on stdout: start,
                         end, progress N, file-progress N, file-names TEXT,
                         error TEXT, flush (as the flush begins). TEXT writes a backslash as \\, CR as
                         \r, LF as \n and other bytes below 0x20 as \xhh.
                         An error here keeps the engine's own text,
                         "Error code number: N  PATH".
      --name-width N     shorten each path of file-names to N characters
                         (default 300; 0 leaves the bare file names)
  -h, --help             print this text and exit
      --version          print the version and exit
  --                     end of options: what follows are the two folders

Patterns follow the shell's rules for file names (*, ?, [...]; '*' never
matches a '/'). A pattern without '/' matches a file or folder name at any
depth (*.tmp, node_modules); a pattern with '/' matches the path below
SOURCE (build/*/obj; /notes.txt is the one at the top); a trailing '/'
matches folders only (cache/).

Exit status: 0 when no error line was reported, 1 when one was, 2 for a
usage error, a SOURCE that is not a folder or a DEST that cannot be one,
and 128 + the signal when stopped by SIGINT (130), SIGTERM (143), SIGHUP
(129) or SIGQUIT (131); the copy in progress is then abandoned cleanly.
)";
}

}  // namespace replivo::cli
