// replivo-update as a user starts it: exit statuses, what it prints, and the
// --events stream, on real folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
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

// Checks the built command from the outside: a test lays out real files, starts the program as a
// child process, and compares its exit status, stdout and stderr with exact text before looking at
// what is on disk. Every test gets a fresh fixture, so its folders are its own. Exit status 0
// stands for a clean run, 1 for a run in which some files failed, and 2 for a command refused
// before any copy. Tests that compare a dry run with a real one start the dry run first, because
// the real run changes the destination both would look at.
class CommandTest : public ::testing::Test {
 protected:
  // The source holds two files of 5 and 4 bytes, which is where the "2 files, 9 B" in the
  // summaries comes from. dst_ and missing_ are only paths here and nothing is made at them, so
  // tests can check whether the command made them.
  void SetUp() override {
    WriteFile(src_ + "/a.txt", "alpha");
    WriteFile(src_ + "/sub/b.txt", "beta");
    WriteFile(file_, "not a folder");
  }

  // The args with {src}, {dst}, {missing} and {file} filled in.
  std::vector<std::string> Args(std::vector<std::string> args) const {
    const std::map<std::string, std::string> names = {
        {"{src}", src_}, {"{dst}", dst_}, {"{missing}", missing_}, {"{file}", file_}};
    // Only an argument that is a placeholder as a whole is replaced: "{src}" becomes the path,
    // while "{file}/sub" passes through unchanged and the caller has to expand it.
    for (std::string& arg : args) {
      if (const auto it = names.find(arg); it != names.end()) arg = it->second;
    }
    return args;
  }

  // Has to stay the first member: members are initialised in the order they are declared, and the
  // four paths below are built from it.
  TempFolder tmp_;
  const std::string src_ = tmp_ / "src";
  const std::string dst_ = tmp_ / "dst";
  const std::string missing_ = tmp_ / "no such folder";
  const std::string file_ = tmp_ / "file.txt";
};

// One row of the refusal table. The args may hold the placeholders that CommandTest::Args fills
// in, since a static row can then be written without spelling out the temporary paths.
struct RefusalCase {
  std::vector<std::string> args;
  int exit_code;
  std::string out_start;  // what stdout begins with
  std::string err;        // all of stderr, or its beginning when err_is_start
  bool err_is_start;
};

TEST_F(CommandTest, RefusesBadCommandLinesAndMissingFoldersWithOneLineAndTouchesNothing) {
  // Just the first line of the help text, so the rows for --help compare the beginning of stdout
  // and not all of it.
  const std::string usage = "Usage: replivo-update [OPTION]... SOURCE DEST\n";
  // Starts with the line feed that ends the message before it. Rows for a wrong command line carry
  // this hint; rows for a folder or file that is not there end after their one line.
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
    // An empty out_start would match the beginning of any output, so these rows need a check of
    // their own that stdout is really empty.
    if (c.out_start.empty()) {
      EXPECT_EQ(run.out, "");
    }
    if (c.err_is_start) {
      EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
    } else {
      EXPECT_EQ(run.err, c.err);
    }
    // Checked after every row because all rows share dst_: the trace then names the first command
    // line that made it.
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
  // An ASSERT, since the lines are indexed below and a shorter output would be read past its end.
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0], "Files found: 2 in source, 0 in destination");
  EXPECT_EQ(lines[1], "Copied:      2 files, 9 B (9 bytes)");
  EXPECT_EQ(lines[2], "Errors:      0");
  // rfind with position 0 matches only at the very start of the line. The time itself differs from
  // run to run, so only the label is compared.
  EXPECT_EQ(lines[3].rfind("Time:        ", 0), 0u);
  EXPECT_EQ(run.out.find('\r'), std::string::npos);

  // Again over the up-to-date copy: nothing to do.
  const Finished again = RunCommand({src_, dst_});
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.err, "");
  // The copies made by the first run are now counted on the destination side, and none of them is
  // copied again.
  EXPECT_EQ(Lines(again.out).at(0), "Files found: 2 in source, 2 in destination");
  EXPECT_EQ(Lines(again.out).at(1), "Copied:      0 files, 0 B (0 bytes)");
}

TEST_F(CommandTest, CopiesWhatIsMissingOrOlderAndLeavesTheRest) {
  WriteFile(dst_ + "/a.txt", "old alpha");
  // Has to follow the WriteFile, which would set the time to now again. The copy in the
  // destination is now older than the source's a.txt, so it is replaced.
  SetMtime(dst_ + "/a.txt", 946'684'800);  // 2000: older than the source
  WriteFile(dst_ + "/sub/b.txt", "newer beta");
  SetMtime(src_ + "/sub/b.txt", 946'684'800);  // the source is the older one here
  WriteFile(dst_ + "/only-here.txt", "mine");

  const Finished run = RunCommand({src_, dst_});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(dst_ + "/a.txt"), "alpha");
  EXPECT_EQ(ReadFile(dst_ + "/sub/b.txt"), "newer beta");
  EXPECT_EQ(ReadFile(dst_ + "/only-here.txt"), "mine");
  // The file that exists only in the destination is counted too: a.txt, sub/b.txt and
  // only-here.txt make 3. Of the two source files just a.txt is copied, hence the singular "1
  // file" and the 5 bytes of "alpha" in the next line.
  EXPECT_EQ(Lines(run.out).at(0), "Files found: 2 in source, 3 in destination");
  EXPECT_EQ(Lines(run.out).at(1), "Copied:      1 file, 5 B (5 bytes)");
}

TEST_F(CommandTest, AFailedCopyIsAnErrorLineAndExitsOne) {
  // A folder where the copy of a.txt has to go: that copy fails (EISDIR),
  // the other file is still copied.
  test::MakeFolders(dst_ + "/a.txt");
  const Finished run = RunCommand({src_, dst_});
  EXPECT_EQ(run.exit_code, 1);
  // The system's message is followed by its error number, 21 being EISDIR on Linux. Stderr is
  // compared as a whole, so a second line for the same failure would show up as well.
  EXPECT_EQ(run.err, "replivo-update: " + src_ + "/a.txt -> " + dst_ + "/a.txt: Is a directory (21)\n");
  EXPECT_EQ(ReadFile(dst_ + "/sub/b.txt"), "beta");
  EXPECT_EQ(Lines(run.out).at(2), "Errors:      1");
}

TEST_F(CommandTest, ErrorLinesOnStderrAreEscapedLikeTheEventStream) {
  // A real line feed in the name. Unescaped it would split the error into two lines; expected is a
  // backslash followed by the letter n, in both paths.
  const std::string name = "two\nlines";
  WriteFile(src_ + "/" + name, "x");
  test::MakeFolders(dst_ + "/" + name);
  const Finished run = RunCommand({src_, dst_});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "replivo-update: " + src_ + "/two\\nlines -> " + dst_ + "/two\\nlines: Is a directory (21)\n");
}

TEST_F(CommandTest, EventStreamOfOneFile) {
  // A tree apart from the fixture's, with a single file, so that the whole stream can be compared
  // line by line without depending on the order in which files are visited.
  test::TempFolder one;
  WriteFile(one / "src/only.txt", "12345");
  const Finished run = RunCommand({"--events", one / "src", one / "dst"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  // The carriage return and line feed between the two names appear in the stream in escaped form,
  // as four visible characters, which keeps the event on one line.
  const std::string from_to = "From - " + one / "src/only.txt" + "\\r\\nTo - " + one / "dst/only.txt";
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "start",
                                "progress 0",
                                "file-names " + from_to,
                                "file-progress 100",
                                "file-progress 0",
                                "flush",  // after the last file, before the end events
                                "end",
                                "file-names ",
                                "progress 0",
                                "error ",  // the engine's empty line when it goes
                            }));
  EXPECT_EQ(ReadFile(one / "dst/only.txt"), "12345");

  // --no-flush: the same stream without it. A run that copies nothing
  // flushes nothing either.
  WriteFile(one / "src/more.txt", "6");
  const Finished unflushed = RunCommand({"--events", "--no-flush", one / "src", one / "dst"});
  EXPECT_EQ(unflushed.exit_code, 0);
  const std::vector<std::string> lines = Lines(unflushed.out);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "flush"), 0) << unflushed.out;
  // Four lines close the stream: "end", the empty file-names, "progress 0" and the empty error.
  // With no flush "end" is therefore the fourth from the end, whatever came before it.
  EXPECT_EQ(lines.at(lines.size() - 4), "end");
  EXPECT_EQ(ReadFile(one / "dst/more.txt"), "6");
  const Finished nothing = RunCommand({"--events", one / "src", one / "dst"});
  // Both files are up to date by now. A run without any files prints five lines, as the next test
  // shows, and these two files add four more; neither a file-progress pair nor a flush is among
  // the nine if nothing is copied.
  EXPECT_EQ(Lines(nothing.out).size(), 9u) << nothing.out;
  EXPECT_EQ(nothing.out.find("flush"), std::string::npos) << nothing.out;
}

TEST_F(CommandTest, EventStreamOfAnEmptySource) {
  test::TempFolder empty;
  test::MakeFolders(empty / "src/nothing/inside");
  const Finished run = RunCommand({"--events", empty / "src", empty / "dst"});
  EXPECT_EQ(run.exit_code, 0);
  // The source has folders but no files, so there is no progress line before "end". The text is
  // compared whole, including the space that stays after an event name whose value is empty. The
  // destination folder is made all the same.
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
  // The space in each prefix belongs to the test: it keeps the event name whole, and the closing
  // events, whose value is empty, still match. A "file-progress" line does not start with
  // "progress ", so no line lands in two lists.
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
  // The last file-names event is the empty one that closes the run, so it was left out of the copy
  // and is checked separately below. The rest is sorted because the test does not fix the order in
  // which the files are visited.
  std::sort(sorted_names.begin(), sorted_names.end());
  EXPECT_EQ(sorted_names, (std::vector<std::string>{"file-names From - a.txt\\r\\nTo - a.txt",
                                                    "file-names From - b.txt\\r\\nTo - b.txt",
                                                    "file-names From - empty.txt\\r\\nTo - empty.txt"}));
  EXPECT_EQ(names.back(), "file-names ");
  // The event stream has its own wording for a failure: the number comes first and only the source
  // path is named. The empty error that ends each stream follows it.
  EXPECT_EQ(errors, (std::vector<std::string>{"error Error code number: 21  " + src_ + "/a.txt", "error "}));
  // Each file that moved bytes ends its reports with 100 then 0 (the failed
  // a.txt may or may not have moved its bytes before failing); the empty
  // file reports nothing.
  ASSERT_FALSE(file_progress.empty());
  // The loop reads the reports in pairs, so an odd count has to stop the test here before i + 1
  // runs past the end.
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
  // The expected form of the name: a backslash is doubled, line feed and carriage return become \n
  // and \r, and the tab, which gets no short form here, becomes \x09.
  const std::string escaped = "we\\\\ird\\nna\\x09me\\r.txt";
  EXPECT_EQ(Lines(run.out).at(2), "file-names From - " + escaped + "\\r\\nTo - " + escaped);
  // Ten lines, the same as for one plainly named file. A line break that got through raw would
  // raise the count.
  EXPECT_EQ(Lines(run.out).size(), 10u) << run.out;
  EXPECT_EQ(ReadFile(odd / "dst/" + name), "z");
}

// Everything below `folder`, and the folder itself: kind, content, mode and
// modification time of each entry, by path relative to `folder`'s parent.
fs::test::FolderState DeepSnapshot(const std::string& folder) {
  fs::test::FolderState all;
  // Splits at the last slash, so "/tmp/t/dst" gives the parent "/tmp/t" and the name "dst". The
  // path must contain a slash and must not end in one, or the name would come out empty.
  const std::string parent = folder.substr(0, folder.rfind('/'));
  const std::string name = folder.substr(parent.size() + 1);
  // The folder's own state is only visible from its parent. It matters because making or removing
  // an entry changes the folder's modification time, so even a file that was made and deleted
  // again can leave a trace.
  all[name] = fs::test::SnapshotOf(parent).at(name);
  // TreeOf supplies the folders at every depth and each one is snapshotted in turn. For the entry
  // "sub/" and the inner name "b.txt" the key becomes "dst/sub/b.txt".
  for (const std::string& entry : TreeOf(folder)) {
    if (!entry.ends_with("/")) continue;
    for (auto& [inner, state] : fs::test::SnapshotOf(folder + "/" + entry)) all[name + "/" + entry + inner] = state;
  }
  for (auto& [inner, state] : fs::test::SnapshotOf(folder)) all[name + "/" + inner] = state;
  return all;
}

// The "new PATH" / "update PATH" lines of an output, in their order.
std::vector<std::string> ListedFiles(const std::string& out) {
  std::vector<std::string> listed;
  for (const std::string& line : Lines(out)) {
    // Picks out the list by its prefixes, so the summary lines in the same output drop out and the
    // order of the list is kept for tests that compare it.
    if (line.starts_with("new ") || line.starts_with("update ")) listed.push_back(line);
  }
  return listed;
}

// The line of a summary that starts with `label`.
std::string SummaryLine(const std::string& out, const std::string& label) {
  for (const std::string& line : Lines(out)) {
    if (line.starts_with(label)) return line;
  }
  // A text no summary contains, so that a failed comparison says which label was not found.
  return "(no " + label + " line)";
}

TEST_F(CommandTest, ADryRunListsWhatARunCopiesAndWritesNothing) {
  constexpr std::int64_t kOld = 946'684'800;  // 2000
  WriteFile(src_ + "/sub/deep/new.bin", test::Pattern(4096));
  WriteFile(src_ + "/big.bin", test::Pattern(std::size_t{3} << 20, 7));  // copied by the pass itself
  WriteFile(src_ + "/newer.txt", "newer");
  WriteFile(dst_ + "/newer.txt", "old");
  SetMtime(dst_ + "/newer.txt", kOld);
  WriteFile(src_ + "/same.txt", "same");
  // Source and destination get the same size and the same time but different content. "kept"
  // surviving the run shows that the file was not copied.
  WriteFile(dst_ + "/same.txt", "kept");  // the source's size: no torn copy
  SetMtime(src_ + "/same.txt", kOld);
  SetMtime(dst_ + "/same.txt", kOld);
  WriteFile(src_ + "/older.txt", "older");
  SetMtime(src_ + "/older.txt", kOld);
  WriteFile(dst_ + "/older.txt", "newer in dest");
  WriteFile(dst_ + "/only-here.txt", "mine");
  test::MakeFolders(dst_ + "/a.txt/in the way");  // the run fails on it, and the dry run says so
  WriteFile(src_ + "/blocked/c.txt", "c");
  WriteFile(dst_ + "/blocked", "a file where a folder should be");  // likewise
  // Comes after everything has been put into dst_, because each new entry sets the folder's time
  // to now. With the time back in 2000, any later change to the folder's entries stands out in the
  // snapshot.
  SetMtime(dst_, kOld);

  const fs::test::FolderState before = DeepSnapshot(dst_);
  const Finished dry = RunCommand({"-n", src_, dst_});
  // The expected stderr of both runs, in this order. One copy is blocked by a folder of the same
  // name, the other by a plain file where its parent folder would go, which gives two different
  // system errors.
  const std::string in_the_way =
      "replivo-update: " + src_ + "/a.txt -> " + dst_ + "/a.txt: Is a directory (21)\n" +
      "replivo-update: " + src_ + "/blocked/c.txt -> " + dst_ + "/blocked/c.txt: Not a directory (20)\n";
  EXPECT_EQ(dry.exit_code, 1) << dry.err;
  EXPECT_EQ(dry.err, in_the_way);
  EXPECT_EQ(DeepSnapshot(dst_), before) << "the dry run changed the destination";

  const Finished run = RunCommand({"--verbose", src_, dst_});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, in_the_way);

  // The same files in the same order, with the same figures.
  std::vector<std::string> expected = {"new sub/b.txt", "new sub/deep/new.bin", "new big.bin", "update newer.txt"};
  std::vector<std::string> listed = ListedFiles(dry.out);
  // Compared before the sort, as the order is part of what a dry run promises. The sort that
  // follows is only for the comparison with the hand-written list, which takes no position on the
  // order.
  EXPECT_EQ(listed, ListedFiles(run.out));
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  // sub/b.txt with 4 bytes, new.bin with 4096, big.bin with 3145728 and newer.txt with 5 make
  // 3149833 bytes, which is shown as 3.00 MiB. The two blocked files are in neither the count nor
  // the sum.
  const std::uint64_t bytes = 4 + 4096 + (std::uint64_t{3} << 20) + 5;
  EXPECT_EQ(SummaryLine(dry.out, "Would copy:"), "Would copy:  4 files, 3.00 MiB (" + std::to_string(bytes) + " bytes)");
  EXPECT_EQ(SummaryLine(run.out, "Copied:"), "Copied:      4 files, 3.00 MiB (" + std::to_string(bytes) + " bytes)");
  EXPECT_EQ(SummaryLine(dry.out, "Files found:"), SummaryLine(run.out, "Files found:"));
  EXPECT_EQ(ReadFile(dst_ + "/newer.txt"), "newer");
  EXPECT_EQ(ReadFile(dst_ + "/same.txt"), "kept");

  // Up to date now: a dry run lists nothing.
  const Finished after = RunCommand({"--dry-run", src_, dst_});
  EXPECT_EQ(ListedFiles(after.out), std::vector<std::string>{});
  EXPECT_EQ(SummaryLine(after.out, "Would copy:"), "Would copy:  0 files, 0 B (0 bytes)");
}

TEST_F(CommandTest, ADryRunIntoAMissingDestinationMakesNoFolder) {
  const Finished dry = RunCommand({"-n", src_, missing_});
  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  std::vector<std::string> listed = ListedFiles(dry.out);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"new a.txt", "new sub/b.txt"}));
  // The parent of missing_ exists, so a real run could make the folder. The dry run lists both
  // files as new and still leaves nothing behind.
  EXPECT_FALSE(Exists(missing_));
}

TEST_F(CommandTest, QuietPrintsErrorLinesOnlyAndVerboseListsEachCopy) {
  const Finished quiet = RunCommand({"-q", src_, dst_});
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(ReadFile(dst_ + "/sub/b.txt"), "beta");

  // A name that would move a terminal's cursor is listed escaped.
  WriteFile(src_ + "/odd\x1b[2J.txt", "odd");
  // A folder in the place of the copy, which makes exactly one file fail. With --quiet that error
  // line still appears, while stdout stays empty.
  test::MakeFolders(dst_ + "/sub/b.txt.d");
  WriteFile(src_ + "/sub/b.txt.d", "in the way");
  const Finished quiet_error = RunCommand({"--quiet", src_, dst_});
  EXPECT_EQ(quiet_error.exit_code, 1);
  EXPECT_EQ(quiet_error.out, "");
  EXPECT_EQ(quiet_error.err,
            "replivo-update: " + src_ + "/sub/b.txt.d -> " + dst_ + "/sub/b.txt.d: Is a directory (21)\n");

  WriteFile(src_ + "/a.txt", "alpha, again");
  SetMtime(src_ + "/a.txt", 1'900'000'000);  // 2030: newer than the copy
  const Finished verbose = RunCommand({"-v", src_, dst_});
  EXPECT_EQ(verbose.exit_code, 1);
  EXPECT_EQ(ListedFiles(verbose.out), (std::vector<std::string>{"update a.txt"}));
  EXPECT_EQ(Lines(verbose.out).at(1), "Files found: 4 in source, 3 in destination");
  EXPECT_EQ(ReadFile(dst_ + "/a.txt"), "alpha, again");
}

// U+009B is the CSI of "ESC [" to a terminal that reads UTF-8, and a lone
// byte 0x9b is the same to one that reads single bytes: neither reaches the
// output raw, in an error line or in a listed file.
TEST_F(CommandTest, C1ControlsAndBytesThatAreNotUtf8AreEscapedInEveryLine) {
  // The literal is in two pieces because a hex escape takes every hex digit that follows: written
  // together, the 2 of "2J" would become part of \x9b.
  const std::string c1 = "c1-\xc2\x9b" "2J.txt";
  const std::string lone = "lone-\x9b" "2J.txt";
  const std::string c1_safe = "c1-\\xc2\\x9b2J.txt";
  const std::string lone_safe = "lone-\\x9b2J.txt";
  for (const std::string& name : {c1, lone}) {
    // Each name is used twice, once for a copy that works and once below a folder where the copy
    // is blocked, so it shows up in the list on stdout as well as in an error on stderr.
    WriteFile(src_ + "/" + name, "listed");
    WriteFile(src_ + "/in the way/" + name, "fails");
    test::MakeFolders(dst_ + "/in the way/" + name);
  }
  std::vector<std::string> errors;
  for (const std::string& safe : {c1_safe, lone_safe}) {
    errors.push_back("replivo-update: " + src_ + "/in the way/" + safe + " -> " + dst_ + "/in the way/" + safe +
                     ": Is a directory (21)");
  }
  std::sort(errors.begin(), errors.end());
  std::vector<std::string> listed = {"new " + c1_safe, "new " + lone_safe, "new a.txt", "new sub/b.txt"};
  std::sort(listed.begin(), listed.end());

  // The order of the options matters: -n leaves the destination as it is, so the files are still
  // "new" when -v copies them.
  for (const char* option : {"-n", "-v"}) {
    SCOPED_TRACE(option);
    const Finished run = RunCommand({option, src_, dst_});
    EXPECT_EQ(run.exit_code, 1);
    std::vector<std::string> err = Lines(run.err);
    std::sort(err.begin(), err.end());
    EXPECT_EQ(err, errors);
    std::vector<std::string> out = ListedFiles(run.out);
    std::sort(out.begin(), out.end());
    EXPECT_EQ(out, listed);
    for (const std::string* text : {&run.out, &run.err}) {
      // The cast is needed where char is signed: a byte such as 0x9b would be negative there, and
      // the comparison would hold for every byte.
      EXPECT_TRUE(std::all_of(text->begin(), text->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
          << *text;
    }
  }
  // Escaping is for the output only; on disk the copies keep the raw bytes of their names.
  EXPECT_EQ(ReadFile(dst_ + "/" + c1), "listed");
  EXPECT_EQ(ReadFile(dst_ + "/" + lone), "listed");
}

// Has no field for the exit status or stdout, as these are the same for each row: 2 and nothing.
struct FailFastCase {
  std::vector<std::string> args;
  std::string err;
};

TEST_F(CommandTest, ADestinationThatCannotWorkIsOneLineAndExitTwoBeforeAnyFile) {
  // Plenty of files that could be copied or fail one by one. The exact one-line stderr then shows
  // that the run stopped at the destination and not at each file.
  for (int i = 0; i < 50; ++i) WriteFile(src_ + "/many/f" + std::to_string(i), "x");
  // 300 characters are more than the 255 that Linux file systems commonly allow for one name, so
  // the system itself rejects the path.
  const std::string too_long = tmp_ / std::string(300, 'n');
  const FailFastCase cases[] = {
      {{"{src}", "{file}"}, "replivo-update: " + file_ + ": Not a directory\n"},
      {{"{src}", "{file}/sub/deeper"}, "replivo-update: " + file_ + "/sub/deeper: Not a directory\n"},
      {{"-n", "{src}", "{file}"}, "replivo-update: " + file_ + ": Not a directory\n"},
      {{"-n", "{src}", "{file}/sub"}, "replivo-update: " + file_ + "/sub: Not a directory\n"},
      {{"--events", "{src}", "{file}"}, "replivo-update: " + file_ + ": Not a directory\n"},
      {{"-q", "{src}", "{file}"}, "replivo-update: " + file_ + ": Not a directory\n"},
      {{"{src}", too_long + "/below"}, "replivo-update: " + too_long + "/below: File name too long\n"},
      // Only DEST itself is made: below a missing folder (a stick that is
      // not mounted) the run is refused, and nothing is made on the disk
      // that holds the mount point.
      {{"{src}", missing_ + "/Photos"}, "replivo-update: No folder " + missing_ + "/ to make Photos in\n"},
      {{"{src}", missing_ + "/deeper/Photos/"},
       "replivo-update: No folder " + missing_ + "/deeper/ to make Photos in\n"},
      {{"-n", "{src}", missing_ + "/Photos"}, "replivo-update: No folder " + missing_ + "/ to make Photos in\n"},
      {{"--events", "{src}", missing_ + "/Photos"},
       "replivo-update: No folder " + missing_ + "/ to make Photos in\n"},
  };
  for (const FailFastCase& c : cases) {
    std::vector<std::string> args = Args(c.args);
    for (std::string& arg : args) {
      // Expands the placeholder when more follows it, which Args leaves alone. The 6 is the length
      // of "{file}", so "{file}/sub" keeps its "/sub".
      if (arg.starts_with("{file}")) arg = file_ + arg.substr(6);
    }
    SCOPED_TRACE(::testing::PrintToString(args));
    const Finished run = RunCommand(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(file_), "not a folder");
    EXPECT_FALSE(Exists(too_long));
    EXPECT_FALSE(Exists(missing_));
  }
  // A missing DEST whose parent is there is made.
  const Finished made = RunCommand({"-q", src_, tmp_ / "new/"});
  EXPECT_EQ(made.exit_code, 0) << made.err;
  // DEST was given with a slash at its end, which must not be mistaken for a missing folder below
  // "new".
  EXPECT_EQ(ReadFile(tmp_ / "new/a.txt"), "alpha");
}

TEST_F(CommandTest, ErrorLinesNameBothPathsAndTheSystemsMessage) {
  // A file where a destination folder has to be: the copies below it fail.
  WriteFile(dst_ + "/sub", "a file");
  const Finished not_folder = RunCommand({src_, dst_});
  EXPECT_EQ(not_folder.exit_code, 1);
  EXPECT_EQ(not_folder.err,
            "replivo-update: " + src_ + "/sub/b.txt -> " + dst_ + "/sub/b.txt: Not a directory (20)\n");
  // --events keeps the engine's own text.
  const Finished events = RunCommand({"--events", src_, dst_});
  EXPECT_EQ(events.exit_code, 1);
  EXPECT_EQ(events.err, "");
  const std::vector<std::string> lines = Lines(events.out);
  // Searches for the one line instead of comparing the whole stream, since a.txt and the other
  // events are in it too. Number 20 is the same error that the plain run above spelled out.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "error Error code number: 20  " + src_ + "/sub/b.txt"),
            lines.end())
      << events.out;
}

TEST_F(CommandTest, AFolderOfDestThatLeadsOutsideItIsNeverWrittenThrough) {
  // dst/.ssh a link to a folder of someone else's choosing.
  WriteFile(src_ + "/.ssh/authorized_keys", "key");
  test::MakeFolders(tmp_ / "elsewhere");
  test::MakeFolders(dst_);
  ASSERT_EQ(::symlink((tmp_ / "elsewhere").c_str(), (dst_ + "/.ssh").c_str()), 0);
  const std::string line = "replivo-update: " + src_ + "/.ssh/authorized_keys -> " + dst_ +
                           "/.ssh/authorized_keys: The folder leads outside the destination (18)\n";
  // The dry run goes first and has to predict the very line the real run prints. sub/b.txt at the
  // end comes from the real run and shows that the rest of the tree is still copied.
  for (const bool dry_run : {true, false}) {
    const Finished run = RunCommand(dry_run ? std::vector<std::string>{"-n", src_, dst_}
                                            : std::vector<std::string>{src_, dst_});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, line);
  }
  EXPECT_TRUE(TreeOf(tmp_ / "elsewhere").empty());
  // The link has to remain a link: replacing it with a real folder would also have left
  // "elsewhere" empty.
  EXPECT_TRUE(std::filesystem::is_symlink(dst_ + "/.ssh"));
  EXPECT_EQ(ReadFile(dst_ + "/sub/b.txt"), "beta");
}

// The tree and the command below run as the unprivileged user, with the
// program copied where that user may start it.
class UnprivilegedCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Taken after the base SetUp, so the source tree belongs to the user running the tests. The
    // skip leaves SetUp at once and the test body does not run, which is why the bodies may rely
    // on prefix_ and program_.
    prefix_ = test::AsUnprivilegedUser();
    if (!prefix_) GTEST_SKIP() << "setpriv is not installed: no unprivileged user to run the command as";
    // Lets other users pass through the temporary folder; without that the unprivileged user could
    // reach neither the program nor the two trees.
    ASSERT_EQ(chmod(tmp_.path().c_str(), 0755), 0);
    program_ = tmp_ / "replivo-update";
    std::filesystem::copy_file(test::CommandPath(), program_);
    ASSERT_EQ(chmod(program_.c_str(), 0755), 0);
    test::MakeFolders(dst_);
    // The destination is the one folder handed over to the unprivileged user, so copies can be
    // written there while the source stays under the control of its modes.
    ASSERT_EQ(chown(dst_.c_str(), test::kUnprivilegedUser, test::kUnprivilegedUser), 0);
  }

  Finished RunUnprivileged(const std::vector<std::string>& args) {
    // The prefix comes first, then the copied program, then its own arguments. Dereferencing needs
    // a value in prefix_, which SetUp guarantees by skipping the test otherwise.
    std::vector<std::string> argv = *prefix_;
    argv.push_back(program_);
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunProgram(argv);
  }

  std::optional<std::vector<std::string>> prefix_;
  std::string program_;
};

TEST_F(UnprivilegedCommandTest, ErrorLinesForWhatTheUserMayNotDo) {
  WriteFile(src_ + "/secret.txt", "root only");
  ASSERT_EQ(chmod((src_ + "/secret.txt").c_str(), 0600), 0);
  test::MakeFolders(src_ + "/locked/inside");
  WriteFile(src_ + "/locked/inside/f.txt", "f");
  // Closed last, after its content is in place. The command cannot list the folder, so the
  // expected errors have one line for "locked" itself and none for the f.txt inside it.
  ASSERT_EQ(chmod((src_ + "/locked").c_str(), 0700), 0);

  const Finished run = RunUnprivileged({src_, dst_});
  EXPECT_EQ(run.exit_code, 1);
  std::vector<std::string> errors = Lines(run.err);
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "replivo-update: " + src_ + "/locked: Permission denied (13)",
                        "replivo-update: " + src_ + "/secret.txt -> " + dst_ + "/secret.txt: Permission denied (13)",
                    }));
  EXPECT_EQ(ReadFile(dst_ + "/a.txt"), "alpha");

  // A destination the user may not make stops the command at once.
  test::MakeFolders(tmp_ / "root's");
  // Others may enter this folder but not write in it. The refusal has exit status 2 and no error
  // number, unlike the lines for single files above, which end in "(13)" and go with status 1.
  ASSERT_EQ(chmod((tmp_ / "root's").c_str(), 0755), 0);
  const Finished refused = RunUnprivileged({src_, tmp_ / "root's/dest"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.err, "replivo-update: " + tmp_ / "root's/dest" + ": Permission denied\n");
  EXPECT_FALSE(Exists(tmp_ / "root's/dest"));
}

// What the user cannot read, a dry run finds as the run does: an unreadable
// file, a broken link, a device and a pipe (neither of those opened) are each
// an error line, in the run's order, and are not listed.
TEST_F(UnprivilegedCommandTest, ADryRunFailsOnWhatTheRunCannotRead) {
  WriteFile(src_ + "/secret", "root only");
  ASSERT_EQ(chmod((src_ + "/secret").c_str(), 0600), 0);
  ASSERT_EQ(symlink("nowhere", (src_ + "/broken").c_str()), 0);
  // A device of the tree's own where root may make one, else a link to one.
  if (mknod((src_ + "/zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) {
    // The link leads to the same kind of device, so the expected error is the same whichever of
    // the two was made.
    ASSERT_EQ(symlink("/dev/zero", (src_ + "/zero").c_str()), 0);
  }
  // Opening a pipe for reading normally waits for a writer, and there is none here. A command that
  // opened it would hang until the deadline instead of giving an error line.
  ASSERT_EQ(mkfifo((src_ + "/pipe").c_str(), 0666), 0);
  // Builds the line without a line feed, because it is compared with the output of Lines.
  const auto line = [&](const std::string& name, const std::string& message) {
    return "replivo-update: " + src_ + "/" + name + " -> " + dst_ + "/" + name + ": " + message;
  };
  std::vector<std::string> expected = {
      line("broken", "No such file or directory (2)"),
      line("pipe", "Invalid argument (22)"),
      line("secret", "Permission denied (13)"),
      line("zero", "Invalid argument (22)"),
  };

  const fs::test::FolderState before = DeepSnapshot(dst_);
  const Finished dry = RunUnprivileged({"-n", "-v", src_, dst_});
  EXPECT_EQ(DeepSnapshot(dst_), before) << "the dry run changed the destination";
  const Finished run = RunUnprivileged({"-v", src_, dst_});

  EXPECT_EQ(dry.exit_code, 1);
  EXPECT_EQ(run.exit_code, 1);
  // Compares the raw texts, so the order of the errors counts too; only then are they sorted for
  // the comparison with the list above.
  EXPECT_EQ(dry.err, run.err) << "the run's error lines, in its order";
  std::vector<std::string> errors = Lines(dry.err);
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ(errors, expected);
  EXPECT_EQ(SummaryLine(dry.out, "Errors:"), "Errors:      4");
  EXPECT_EQ(SummaryLine(dry.out, "Would copy:"), "Would copy:  2 files, 9 B (9 bytes)");
  EXPECT_EQ(ListedFiles(dry.out), ListedFiles(run.out));
  std::vector<std::string> listed = ListedFiles(dry.out);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"new a.txt", "new sub/b.txt"}));
  // The four failed entries must leave nothing in the destination, not even an empty file.
  EXPECT_EQ(TreeOf(dst_), (std::vector<std::string>{"a.txt", "sub/", "sub/b.txt"}));
}

TEST_F(UnprivilegedCommandTest, AnExcludedFolderIsNeverOpened) {
  // A folder the user cannot list: opening it is an error line.
  test::MakeFolders(src_ + "/skip/locked");
  WriteFile(src_ + "/skip/locked/f.txt", "f");
  WriteFile(src_ + "/skip/open.txt", "o");
  ASSERT_EQ(chmod((src_ + "/skip/locked").c_str(), 0700), 0);
  const std::string error = "replivo-update: " + src_ + "/skip/locked: Permission denied (13)\n";
  // Pairs of options and the expected stderr. Patterns that match "locked" or a folder above it
  // keep it closed, and the error disappears; patterns that match only files leave the folder to
  // be opened, which fails.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, error},
      {{"--exclude", "skip"}, ""},
      {{"--exclude", "locked/"}, ""},
      {{"--exclude", "skip/locked"}, ""},
      {{"--exclude", "skip/*"}, ""},
      {{"--exclude", "locked/", "-n"}, ""},
      // A pattern that matches the files in it does not keep it closed.
      {{"--exclude", "skip/locked/*"}, error},
      {{"--exclude", "*.txt"}, error},
  };
  for (const auto& [options, err] : cases) {
    SCOPED_TRACE(::testing::PrintToString(options));
    std::vector<std::string> args = options;
    // The options go first, then -q, so that an empty expected stderr means a run with no errors
    // at all. All rows share one destination; files copied by an earlier row do not affect whether
    // the locked folder is opened.
    args.insert(args.end(), {"-q", src_, dst_});
    const Finished run = RunUnprivileged(args);
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.exit_code, err.empty() ? 0 : 1);
  }
}

}  // namespace
}  // namespace replivo::cli
