// replivo-update as a user starts it: exit statuses, what it prints, and the
// --events stream, on real folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cli/event_text.h"
#include "cli/tests/cli_test_support.h"

namespace replivo::cli {
namespace {

using test::Exists;
using test::Finished;
using test::Lines;
using test::ReadFile;
using test::RunCommand;
using test::SetMtime;
using test::TempFolder;
using test::TreeOf;
using test::WriteFile;

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(src_ + "/a.txt", "alpha");
    WriteFile(src_ + "/sub/b.txt", "beta");
    WriteFile(file_, "not a folder");
  }

  // The args with {src}, {dst}, {missing} and {file} filled in.
  std::vector<std::string> Args(std::vector<std::string> args) const {
    const std::map<std::string, std::string> names = {
        {"{src}", src_}, {"{dst}", dst_}, {"{missing}", missing_}, {"{file}", file_}};
    for (std::string& arg : args) {
      if (const auto it = names.find(arg); it != names.end()) arg = it->second;
    }
    return args;
  }

  TempFolder tmp_;
  const std::string src_ = tmp_ / "src";
  const std::string dst_ = tmp_ / "dst";
  const std::string missing_ = tmp_ / "no such folder";
  const std::string file_ = tmp_ / "file.txt";
};

struct RefusalCase {
  std::vector<std::string> args;
  int exit_code;
  std::string out_start;  // what stdout begins with
  std::string err;        // all of stderr, or its beginning when err_is_start
  bool err_is_start;
};

TEST_F(CommandTest, RefusesBadCommandLinesAndMissingFoldersWithOneLineAndTouchesNothing) {
  const std::string usage = "Usage: replivo-update [OPTION]... SOURCE DEST\n";
  const std::string try_help = "\nTry 'replivo-update --help' for more information.\n";
  const RefusalCase cases[] = {
      {{}, 2, "", "replivo-update: SOURCE and DEST are both needed" + try_help, false},
      {{"{src}"}, 2, "", "replivo-update: SOURCE and DEST are both needed" + try_help, false},
      {{"{src}", "{dst}", "extra"}, 2, "", "replivo-update: only SOURCE and DEST may be given" + try_help, false},
      {{"--frob", "{src}", "{dst}"}, 2, "", "replivo-update: unknown option '--frob'" + try_help, false},
      {{"-q", "--verbose", "{src}", "{dst}"}, 2, "",
       "replivo-update: --quiet and --verbose cannot be used together" + try_help, false},
      {{"--name-width", "wide", "{src}", "{dst}"}, 2, "",
       "replivo-update: --name-width needs a whole number from 0 to 2147483647, not 'wide'" + try_help, false},
      {{"--exclude-from", "{missing}", "{src}", "{dst}"}, 2, "",
       "replivo-update: " + missing_ + ": No such file or directory\n", false},
      {{"--help"}, 0, usage, "", false},
      {{"{src}", "{dst}", "--help"}, 0, usage, "", false},
      {{"--version"}, 0, "replivo-update 1.0.0\n", "", false},
      {{"{missing}", "{dst}"}, 2, "", "replivo-update: No folder " + missing_ + "\n", false},
      {{"{file}", "{dst}"}, 2, "", "replivo-update: No folder " + file_ + "\n", false},
      {{"--events", "{missing}", "{dst}"}, 2, "", "replivo-update: No folder " + missing_ + "\n", false},
      {{"", "{dst}"}, 2, "", "replivo-update: No folder \n", false},
      // An empty DEST is no folder either (not the root, not the working
      // folder).
      {{"{src}", ""}, 2, "", "replivo-update: No folder \n", false},
      {{"--events", "{src}", ""}, 2, "", "replivo-update: No folder \n", false},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Finished run = RunCommand(Args(c.args));
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out.substr(0, c.out_start.size()), c.out_start);
    if (c.out_start.empty()) {
      EXPECT_EQ(run.out, "");
    }
    if (c.err_is_start) {
      EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
    } else {
      EXPECT_EQ(run.err, c.err);
    }
    EXPECT_FALSE(Exists(dst_)) << "DEST was made";
  }
}

TEST_F(CommandTest, CopiesTheTreeAndSumsItUp) {
  const Finished run = RunCommand({src_, dst_});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(TreeOf(dst_), (std::vector<std::string>{"a.txt", "sub/", "sub/b.txt"}));
  EXPECT_EQ(ReadFile(dst_ + "/sub/b.txt"), "beta");
  // Not a terminal: no live line, just the summary.
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0], "Files found: 2 in source, 0 in destination");
  EXPECT_EQ(lines[1], "Copied:      2 files, 9 B (9 bytes)");
  EXPECT_EQ(lines[2], "Errors:      0");
  EXPECT_EQ(lines[3].rfind("Time:        ", 0), 0u);
  EXPECT_EQ(run.out.find('\r'), std::string::npos);

  // Again over the up-to-date copy: nothing to do.
  const Finished again = RunCommand({src_, dst_});
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(Lines(again.out).at(0), "Files found: 2 in source, 2 in destination");
  EXPECT_EQ(Lines(again.out).at(1), "Copied:      0 files, 0 B (0 bytes)");
}

TEST_F(CommandTest, CopiesWhatIsMissingOrOlderAndLeavesTheRest) {
  WriteFile(dst_ + "/a.txt", "old alpha");
  SetMtime(dst_ + "/a.txt", 946'684'800);  // 2000: older than the source
  WriteFile(dst_ + "/sub/b.txt", "newer beta");
  SetMtime(src_ + "/sub/b.txt", 946'684'800);  // the source is the older one here
  WriteFile(dst_ + "/only-here.txt", "mine");

  const Finished run = RunCommand({src_, dst_});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(dst_ + "/a.txt"), "alpha");
  EXPECT_EQ(ReadFile(dst_ + "/sub/b.txt"), "newer beta");
  EXPECT_EQ(ReadFile(dst_ + "/only-here.txt"), "mine");
  EXPECT_EQ(Lines(run.out).at(0), "Files found: 2 in source, 3 in destination");
  EXPECT_EQ(Lines(run.out).at(1), "Copied:      1 files, 5 B (5 bytes)");
}

TEST_F(CommandTest, AFailedCopyIsAnErrorLineAndExitsOne) {
  // A folder where the copy of a.txt has to go: that copy fails (EISDIR),
  // the other file is still copied.
  test::MakeFolders(dst_ + "/a.txt");
  const Finished run = RunCommand({src_, dst_});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "replivo-update: " + src_ + "/a.txt -> " + dst_ + "/a.txt: Is a directory (21)\n");
  EXPECT_EQ(ReadFile(dst_ + "/sub/b.txt"), "beta");
  EXPECT_EQ(Lines(run.out).at(2), "Errors:      1");
}

TEST_F(CommandTest, ErrorLinesOnStderrAreEscapedLikeTheEventStream) {
  const std::string name = "two\nlines";
  WriteFile(src_ + "/" + name, "x");
  test::MakeFolders(dst_ + "/" + name);
  const Finished run = RunCommand({src_, dst_});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "replivo-update: " + src_ + "/two\\nlines -> " + dst_ + "/two\\nlines: Is a directory (21)\n");
}

TEST_F(CommandTest, EventStreamOfOneFile) {
  test::TempFolder one;
  WriteFile(one / "src/only.txt", "12345");
  const Finished run = RunCommand({"--events", one / "src", one / "dst"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  const std::string from_to = "From - " + one / "src/only.txt" + "\\r\\nTo - " + one / "dst/only.txt";
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "start",
                                "progress 0",
                                "file-names " + from_to,
                                "file-progress 100",
                                "file-progress 0",
                                "end",
                                "file-names ",
                                "progress 0",
                                "error ",  // the engine's empty line when it goes
                            }));
  EXPECT_EQ(ReadFile(one / "dst/only.txt"), "12345");
}

TEST_F(CommandTest, EventStreamOfAnEmptySource) {
  test::TempFolder empty;
  test::MakeFolders(empty / "src/nothing/inside");
  const Finished run = RunCommand({"--events", empty / "src", empty / "dst"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "start\nend\nfile-names \nprogress 0\nerror \n");
  EXPECT_TRUE(Exists(empty / "dst"));
}

TEST_F(CommandTest, EventStreamOfSeveralFilesAndAnError) {
  WriteFile(src_ + "/empty.txt", "");
  test::MakeFolders(dst_ + "/a.txt");
  const Finished run = RunCommand({"--events", "--name-width", "0", src_, dst_});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = Lines(run.out);

  std::vector<std::string> progress, names, errors, file_progress;
  for (const std::string& line : lines) {
    if (line.starts_with("progress ")) progress.push_back(line);
    if (line.starts_with("file-names ")) names.push_back(line);
    if (line.starts_with("error ")) errors.push_back(line);
    if (line.starts_with("file-progress ")) file_progress.push_back(line);
  }
  // Three files: the per cent of files started, then 0 at the end.
  EXPECT_EQ(progress, (std::vector<std::string>{"progress 0", "progress 33", "progress 66", "progress 0"}));
  // Name width 0: the bare names.
  std::vector<std::string> sorted_names(names.begin(), names.end() - 1);
  std::sort(sorted_names.begin(), sorted_names.end());
  EXPECT_EQ(sorted_names, (std::vector<std::string>{"file-names From - a.txt\\r\\nTo - a.txt",
                                                    "file-names From - b.txt\\r\\nTo - b.txt",
                                                    "file-names From - empty.txt\\r\\nTo - empty.txt"}));
  EXPECT_EQ(names.back(), "file-names ");
  EXPECT_EQ(errors, (std::vector<std::string>{"error Error code number: 21  " + src_ + "/a.txt", "error "}));
  // Each file that moved bytes ends its reports with 100 then 0 (the failed
  // a.txt may or may not have moved its bytes before failing); the empty
  // file reports nothing.
  ASSERT_FALSE(file_progress.empty());
  ASSERT_EQ(file_progress.size() % 2, 0u);
  for (std::size_t i = 0; i < file_progress.size(); i += 2) {
    EXPECT_EQ(file_progress[i], "file-progress 100");
    EXPECT_EQ(file_progress[i + 1], "file-progress 0");
  }
  EXPECT_EQ(lines.front(), "start");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "end"), 1);
}

TEST_F(CommandTest, EventStreamEscapesNamesToOneLine) {
  test::TempFolder odd;
  const std::string name = "we\\ird\nna\tme\r.txt";
  WriteFile(odd / "src/" + name, "z");
  const Finished run = RunCommand({"--events", "--name-width=0", odd / "src", odd / "dst"});
  EXPECT_EQ(run.exit_code, 0);
  const std::string escaped = "we\\\\ird\\nna\\x09me\\r.txt";
  EXPECT_EQ(Lines(run.out).at(2), "file-names From - " + escaped + "\\r\\nTo - " + escaped);
  EXPECT_EQ(Lines(run.out).size(), 9u) << run.out;
  EXPECT_EQ(ReadFile(odd / "dst/" + name), "z");
}

}  // namespace
}  // namespace replivo::cli
