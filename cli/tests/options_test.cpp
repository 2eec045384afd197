#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace replivo::cli {
namespace {

using Outcome = ParsedCommandLine::Outcome;

struct RunCase {
  std::vector<std::string> args;
  bool events;
  std::int32_t name_width;
  std::string source;
  std::string dest;
};

TEST(ParseCommandLineTest, AcceptsTheFormsOfARun) {
  const RunCase cases[] = {
      {{"src", "dst"}, false, 300, "src", "dst"},
      {{"--events", "src", "dst"}, true, 300, "src", "dst"},
      {{"--name-width", "0", "src", "dst"}, false, 0, "src", "dst"},
      {{"--name-width=42", "--events", "src", "dst"}, true, 42, "src", "dst"},
      {{"src", "--events", "dst", "--name-width", "2147483647"}, true, 2147483647, "src", "dst"},
      // Folders are passed on byte for byte: spaces, colons, a lone "-",
      // a trailing separator, an empty path.
      {{"/my files/a:b/", "-"}, false, 300, "/my files/a:b/", "-"},
      {{"", "dst"}, false, 300, "", "dst"},
      // After "--" nothing is an option.
      {{"--", "--events", "-dst"}, false, 300, "--events", "-dst"},
      {{"--events", "--", "src", "--help"}, true, 300, "src", "--help"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ParsedCommandLine parsed = ParseCommandLine(c.args);
    ASSERT_EQ(parsed.outcome, Outcome::kRun) << parsed.error;
    EXPECT_EQ(parsed.options.events, c.events);
    EXPECT_EQ(parsed.options.name_width, c.name_width);
    EXPECT_EQ(parsed.options.source, c.source);
    EXPECT_EQ(parsed.options.dest, c.dest);
  }
}

TEST(ParseCommandLineTest, HelpWinsWhereverItStands) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"src", "dst", "--help"}, {"--events", "--help", "too", "many", "folders"}}) {
    EXPECT_EQ(ParseCommandLine(args).outcome, Outcome::kHelp) << ::testing::PrintToString(args);
  }
}

struct ErrorCase {
  std::vector<std::string> args;
  std::string error_part;  // found in the error text
};

TEST(ParseCommandLineTest, RefusesWhatIsNotARun) {
  const ErrorCase cases[] = {
      {{}, "SOURCE and DEST"},
      {{"src"}, "SOURCE and DEST"},
      {{"src", "dst", "third"}, "only SOURCE and DEST"},
      {{"--bogus", "src", "dst"}, "unknown option '--bogus'"},
      {{"-e", "src", "dst"}, "unknown option '-e'"},
      {{"--event", "src", "dst"}, "unknown option '--event'"},
      {{"src", "dst", "--name-width"}, "--name-width needs a number"},
      {{"--name-width", "abc", "src", "dst"}, "not 'abc'"},
      {{"--name-width", "-1", "src", "dst"}, "not '-1'"},
      {{"--name-width", "+5", "src", "dst"}, "not '+5'"},
      {{"--name-width", "12x", "src", "dst"}, "not '12x'"},
      {{"--name-width", "", "src", "dst"}, "not ''"},
      {{"--name-width=", "src", "dst"}, "not ''"},
      {{"--name-width", "2147483648", "src", "dst"}, "not '2147483648'"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ParsedCommandLine parsed = ParseCommandLine(c.args);
    EXPECT_EQ(parsed.outcome, Outcome::kUsageError);
    EXPECT_NE(parsed.error.find(c.error_part), std::string::npos) << parsed.error;
  }
}

TEST(UsageTextTest, NamesTheCommandLineAndTheExitStatuses) {
  const std::string usage = UsageText();
  EXPECT_EQ(usage.rfind("Usage: replivo-update [--events] [--name-width N] SOURCE DEST\n", 0), 0u);
  for (const char* part : {"--events", "--name-width N", "--help", "130", "143"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace replivo::cli
