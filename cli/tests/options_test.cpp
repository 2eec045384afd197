/*
 * Checks how ParseCommandLine turns a list of arguments into a run, help, version or a usage
 * error, and what the usage texts say. The parser tests walk tables of argument lists, which begin
 * at the first real argument and hold no program name. A run is compared with the expected options
 * field by field, help and version by their outcome alone, and an error by its exact message. Rows
 * do not depend on each other, because each one is parsed by a call of its own.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs/testing/temp_folder.h"

namespace replivo::cli {
namespace {

using Outcome = ParsedCommandLine::Outcome;
using Strings = std::vector<std::string>;

struct RunCase {
  Strings args;
  Options expected;  // source and dest included
};

// Starts from default Options, so a row names only what it changes and the parser must return
// everything else at its default. `set` is a plain function pointer: the lambdas passed here
// cannot capture, and null leaves the defaults alone.
Options Expect(std::string source, std::string dest, void (*set)(Options&) = nullptr) {
  Options options;
  options.source = std::move(source);
  options.dest = std::move(dest);
  if (set) set(options);
  return options;
}

// Options may stand before, between or after the folders, a value may follow as the next argument
// or after '=', and short flags may share one dash: "-nv" sets both dry_run and verbose.
// 2147483647 is the largest width taken; the error table holds 2147483648, the first one refused.
TEST(ParseCommandLineTest, AcceptsTheFormsOfARun) {
  const RunCase cases[] = {
      {{"src", "dst"}, Expect("src", "dst")},
      {{"--events", "src", "dst"}, Expect("src", "dst", [](Options& o) { o.events = true; })},
      {{"--name-width", "0", "src", "dst"}, Expect("src", "dst", [](Options& o) { o.name_width = 0; })},
      {{"--name-width=42", "--events", "src", "dst"},
       Expect("src", "dst", [](Options& o) { o.name_width = 42, o.events = true; })},
      {{"src", "--events", "dst", "--name-width", "2147483647"},
       Expect("src", "dst", [](Options& o) { o.name_width = 2147483647, o.events = true; })},
      {{"-n", "src", "dst"}, Expect("src", "dst", [](Options& o) { o.dry_run = true; })},
      {{"--dry-run", "-v", "src", "dst"}, Expect("src", "dst", [](Options& o) { o.dry_run = o.verbose = true; })},
      {{"-nv", "src", "dst"}, Expect("src", "dst", [](Options& o) { o.dry_run = o.verbose = true; })},
      {{"--verbose", "src", "dst"}, Expect("src", "dst", [](Options& o) { o.verbose = true; })},
      {{"-q", "--dry-run", "src", "dst"}, Expect("src", "dst", [](Options& o) { o.quiet = o.dry_run = true; })},
      {{"--quiet", "src", "dst"}, Expect("src", "dst", [](Options& o) { o.quiet = true; })},
      {{"--events", "-n", "src", "dst"}, Expect("src", "dst", [](Options& o) { o.events = o.dry_run = true; })},
      {{"--no-flush", "src", "dst"}, Expect("src", "dst", [](Options& o) { o.flush = false; })},
      {{"-q", "src", "--no-flush", "dst"}, Expect("src", "dst", [](Options& o) { o.quiet = true, o.flush = false; })},
      // Patterns and pattern files keep their order; a value may look like
      // an option or be empty.
      {{"--exclude", "*.tmp", "src", "--exclude=build/*/obj", "dst", "--exclude", "--events"},
       Expect("src", "dst", [](Options& o) { o.exclude = {"*.tmp", "build/*/obj", "--events"}; })},
      {{"--exclude-from", "list", "--exclude-from=other list", "--exclude=", "src", "dst"}, Expect("src", "dst", [](Options& o) {
         // Both spellings feed the same list in command line order.
         o.exclude_from = {"list", "other list"};
         // "--exclude=" yields one empty pattern, not an empty list.
         o.exclude = {""};
       })},
      // Folders are passed on byte for byte (on Windows with '/' in the
      // native spelling): spaces, colons, a lone "-", a trailing
      // separator, an empty path.
      {{"/my files/a:b/", "-"}, Expect(fs::test::Native("/my files/a:b/"), "-")},
      {{"", "dst"}, Expect("", "dst")},
      {{"src", ""}, Expect("src", "")},
      // After "--" nothing is an option.
      {{"--", "--events", "-dst"}, Expect("--events", "-dst")},
      {{"--events", "--", "src", "--help"}, Expect("src", "--help", [](Options& o) { o.events = true; })},
  };
  for (const RunCase& c : cases) {
    // The rows share the same check lines, so a failure needs the arguments printed to tell which
    // row it came from.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ParsedCommandLine parsed = ParseCommandLine(c.args);
    // The options are worth comparing only for a run, so this asserts: a row that does not parse
    // ends the whole test, and later rows are not tried.
    ASSERT_EQ(parsed.outcome, Outcome::kRun) << parsed.error;
    const Options& got = parsed.options;
    // A field added to Options needs a comparison of its own here, or rows that set it pass
    // unchecked.
    EXPECT_EQ(got.events, c.expected.events);
    EXPECT_EQ(got.dry_run, c.expected.dry_run);
    EXPECT_EQ(got.verbose, c.expected.verbose);
    EXPECT_EQ(got.quiet, c.expected.quiet);
    EXPECT_EQ(got.flush, c.expected.flush);
    EXPECT_EQ(got.name_width, c.expected.name_width);
    EXPECT_EQ(got.exclude, c.expected.exclude);
    EXPECT_EQ(got.exclude_from, c.expected.exclude_from);
    EXPECT_EQ(got.source, c.expected.source);
    EXPECT_EQ(got.dest, c.expected.dest);
  }
}

// Help beats version and mistakes alike: "--bogus --version --help" is help, and so are too many
// folders with "--help" among them. The 'h' also counts inside a bundle, as in "-nh".
TEST(ParseCommandLineTest, HelpWinsWhereverItStandsThenVersion) {
  for (const Strings& args : std::vector<Strings>{{"--help"},
                                                  {"-h"},
                                                  {"-nh"},
                                                  {"src", "dst", "--help"},
                                                  {"--events", "--help", "too", "many", "folders"},
                                                  {"--bogus", "--version", "--help"}}) {
    EXPECT_EQ(ParseCommandLine(args).outcome, Outcome::kHelp) << ::testing::PrintToString(args);
  }
  // Version in turn beats a missing folder and the unknown "-x".
  for (const Strings& args : std::vector<Strings>{{"--version"}, {"src", "--version"}, {"-x", "--version"}}) {
    EXPECT_EQ(ParseCommandLine(args).outcome, Outcome::kVersion) << ::testing::PrintToString(args);
  }
}

struct ErrorCase {
  Strings args;
  // The bare message, without the program name and the hint that UsageErrorText puts around it.
  std::string error;
};

// Only the first mistake is told: "--bogus --worse src" names "--bogus", not "--worse" or the
// missing DEST. In a bundle the one bad letter is named, so "-nx" gives '-x', and control bytes
// are escaped. "--name-width" takes the next argument whatever it looks like, so "-1" is a bad
// number there, not an unknown option.
TEST(ParseCommandLineTest, RefusesWhatIsNotARunWithTheFirstMistake) {
  const ErrorCase cases[] = {
      {{}, "SOURCE and DEST are both needed"},
      {{"src"}, "SOURCE and DEST are both needed"},
      {{"src", "dst", "third"}, "only SOURCE and DEST may be given"},
      {{"--bogus", "src", "dst"}, "unknown option '--bogus'"},
      {{"--bogus", "--worse", "src"}, "unknown option '--bogus'"},
      {{"-e", "src", "dst"}, "unknown option '-e'"},
      {{"-nx", "src", "dst"}, "unknown option '-x'"},
      {{"-\x1b", "src", "dst"}, "unknown option '-\\x1b'"},
      {{"--event", "src", "dst"}, "unknown option '--event'"},
      {{"--events=yes", "src", "dst"}, "option '--events' takes no value"},
      {{"--dry-run=1", "src", "dst"}, "option '--dry-run' takes no value"},
      {{"--no-flush=yes", "src", "dst"}, "option '--no-flush' takes no value"},
      {{"src", "dst", "--exclude"}, "option '--exclude' needs a PATTERN"},
      {{"src", "dst", "--exclude-from"}, "option '--exclude-from' needs a FILE"},
      {{"src", "dst", "--name-width"}, "option '--name-width' needs a number"},
      {{"--name-width", "abc", "src", "dst"}, "--name-width needs a whole number from 0 to 2147483647, not 'abc'"},
      {{"--name-width", "-1", "src", "dst"}, "--name-width needs a whole number from 0 to 2147483647, not '-1'"},
      {{"--name-width", "+5", "src", "dst"}, "--name-width needs a whole number from 0 to 2147483647, not '+5'"},
      {{"--name-width", "12x", "src", "dst"}, "--name-width needs a whole number from 0 to 2147483647, not '12x'"},
      {{"--name-width", "", "src", "dst"}, "--name-width needs a whole number from 0 to 2147483647, not ''"},
      {{"--name-width=", "src", "dst"}, "--name-width needs a whole number from 0 to 2147483647, not ''"},
      {{"--name-width", "2147483648", "src", "dst"},
       "--name-width needs a whole number from 0 to 2147483647, not '2147483648'"},
      {{"-q", "-v", "src", "dst"}, "--quiet and --verbose cannot be used together"},
      {{"--events", "-v", "src", "dst"}, "--events cannot be used with --quiet or --verbose"},
      {{"--events", "--quiet", "src", "dst"}, "--events cannot be used with --quiet or --verbose"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ParsedCommandLine parsed = ParseCommandLine(c.args);
    EXPECT_EQ(parsed.outcome, Outcome::kUsageError);
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(UsageTextTest, DescribesEveryOptionAndTheExitStatuses) {
  const std::string usage = UsageText();
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(usage.rfind("Usage: replivo-update [OPTION]... SOURCE DEST\n", 0), 0u);
  // Every option the parser takes, each on a line of its own in the list.
  for (const char* option :
       {"  -n, --dry-run ", "  -v, --verbose ", "  -q, --quiet ", "      --exclude PATTERN ", "      --exclude-from FILE\n",
        "      --no-flush ", "      --events ", "      --name-width N ", "  -h, --help ", "      --version ", "  -- "}) {
    // The leading spaces tie a match to the option column, and what follows the name keeps
    // "--exclude" from being satisfied by "--exclude-from".
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  for (const char* status : {"130", "143", "129", "131"}) EXPECT_NE(usage.find(status), std::string::npos) << status;
  EXPECT_EQ(UsageErrorText("what is wrong"),
            "replivo-update: what is wrong\nTry 'replivo-update --help' for more information.\n");
}

}  // namespace
}  // namespace replivo::cli
