// What --exclude and --exclude-from leave out: the patterns on their own,
// and the command on a real tree.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/exclude_filter.h"
#include "cli/tests/cli_test_support.h"
#include "platform/fs/file_system.h"
#include "platform/fs/testing/memory_file_system.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo::cli {
namespace {

using test::Finished;
using test::RunCommand;
using test::TempFolder;
using test::WriteFile;

// One pattern tried on one entry. `relative` is the entry's path below SOURCE without a leading
// slash, and `is_folder` decides the result only for patterns that end in '/'.
struct MatchCase {
  const char* pattern;
  const char* relative;
  bool is_folder;
  bool excluded;
};

TEST(ExcludeFilterTest, NamesAtAnyDepthPathsFromTheTopFoldersOnlyWithASlash) {
  const MatchCase cases[] = {
      // No '/': the name, at any depth.
      {"*.tmp", "a.tmp", false, true},
      {"*.tmp", "deep/er/a.tmp", false, true},
      {"*.tmp", "a.tmp.keep", false, false},
      {"*.tmp", "x.tmp/inside.txt", false, false},  // the folder itself is another entry
      {"node_modules", "web/node_modules", true, true},
      {"node_modules", "web/node_modules", false, true},
      {"node_modules", "web/node_modules_old", true, false},
      {".cache", "home/.cache", true, true},
      {"*", ".hidden", false, true},  // a leading dot is an ordinary character
      {"?.txt", "a/b.txt", false, true},
      {"?.txt", "ab.txt", false, false},
      {"[ab]*.c", "src/beta.c", false, true},
      {"[!ab]*.c", "src/beta.c", false, false},
      // A '/': the path below SOURCE; '*' never crosses a '/'.
      {"build/*/obj", "build/x/obj", true, true},
      {"build/*/obj", "build/x/y/obj", true, false},
      {"build/*/obj", "sub/build/x/obj", true, false},
      {"build/*", "build/x", true, true},
      {"sub/*.tmp", "sub/a.tmp", false, true},
      {"sub/*.tmp", "a.tmp", false, false},
      {"/top.txt", "top.txt", false, true},
      {"/top.txt", "sub/top.txt", false, false},
      {"*/b", "a/b", true, true},
      {"*/b", "b", true, false},
      // A trailing '/': folders only.
      {"cache/", "cache", true, true},
      {"cache/", "cache", false, false},
      {"cache/", "deep/cache", true, true},
      {"build/*/", "build/x", true, true},
      {"build/*/", "build/x", false, false},
      // Nothing left of the pattern: nothing matches.
      {"/", "a", true, false},
      {"", "a", false, false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << c.pattern << "' on '" << c.relative << "'"
                                      << (c.is_folder ? " (folder)" : ""));
    // A fresh filter for each row, since patterns add up and one left from an earlier row could
    // match in place of the one under test.
    ExcludeFilter filter;
    filter.Add(c.pattern);
    EXPECT_EQ(filter.Matches(c.relative, c.is_folder), c.excluded);
  }
  // With several patterns one match is enough. "x/docs.txt" escapes both: it does not end in ".o",
  // and its name is not "docs".
  ExcludeFilter several;
  several.Add("*.o");
  several.Add("docs/");
  EXPECT_TRUE(several.Matches("x/y.o", false));
  EXPECT_TRUE(several.Matches("x/docs", true));
  EXPECT_FALSE(several.Matches("x/docs.txt", false));
  EXPECT_TRUE(ExcludeFilter().Empty());
}

// '\\' escapes on POSIX; on Windows it is a separator, in the entry's path
// as in the pattern.
TEST(ExcludeFilterTest, BackslashEscapesOnPosixAndSeparatesOnWindows) {
  // After the C++ escapes the pattern reads \*.txt. On POSIX that is a literal star, so only a
  // file really named "*.txt" matches.
  ExcludeFilter filter;
  filter.Add("\\*.txt");
  ExcludeFilter deep;
  // Reads build\*\obj. On POSIX the backslashes vanish into a literal star and a plain 'o', which
  // leaves the name "build*obj" with no separator in it. It is therefore compared with the last
  // part of a path, and "build/x/obj" offers only "obj".
  deep.Add("build\\*\\obj");
  if (fs::test::kWindows) {
    EXPECT_TRUE(filter.Matches("a.txt", false));      // "/*.txt": at the top
    EXPECT_FALSE(filter.Matches("sub\\a.txt", false));
    EXPECT_TRUE(deep.Matches("build\\x\\obj", true));
    EXPECT_TRUE(deep.Matches("build/x/obj", true));
    EXPECT_FALSE(deep.Matches("build\\x\\y\\obj", true));
  } else {
    EXPECT_TRUE(filter.Matches("*.txt", false));
    EXPECT_FALSE(filter.Matches("a.txt", false));
    EXPECT_TRUE(deep.Matches("build*obj", true));
    EXPECT_FALSE(deep.Matches("build/x/obj", true));
  }
}

TEST(ReadPatternFileTest, OneALineWithoutEmptyLinesAndComments) {
  TempFolder tmp;
  // The list mixes the awkward forms: a comment, an empty line, a CR LF ending whose CR must go,
  // leading spaces that belong to the pattern, a '#' directly before a pattern, and a last line
  // without a line feed.
  WriteFile(tmp / "list", "# build output\n*.o\n\nbuild/*/obj\r\n  spaced name\n#*.c\nlast");
  // Starts with an entry to show that reading appends and keeps what the caller already had.
  std::vector<std::string> patterns = {"given"};
  EXPECT_EQ(ReadPatternFile(fs::Default(), tmp / "list", patterns), 0);
  EXPECT_EQ(patterns, (std::vector<std::string>{"given", "*.o", "build/*/obj", "  spaced name", "last"}));
  // Neither failed read may touch the patterns: the size stays at 5, the one given plus four from
  // the list.
  EXPECT_TRUE(fs::IsNotFound(ReadPatternFile(fs::Default(), tmp / "missing", patterns)));
  EXPECT_EQ(ReadPatternFile(fs::Default(), tmp.path(), patterns), fs::kIsFolderCode);
  EXPECT_EQ(patterns.size(), 5u);
}

// The same path is read through two file systems. It exists only in the one in memory, so the
// second read succeeds only if the function goes around the disk it was handed.
TEST(ReadPatternFileTest, ReadsTheDiskItIsGivenAndNoOther) {
  fs::test::MemoryFileSystem disk;
  const std::string list = fs::test::Native("/lists/mine");
  disk.AddFile(list, "*.tmp\n");
  std::vector<std::string> patterns;
  EXPECT_EQ(ReadPatternFile(disk, list, patterns), 0);
  EXPECT_EQ(patterns, std::vector<std::string>{"*.tmp"});
  EXPECT_TRUE(fs::IsNotFound(ReadPatternFile(fs::Default(), list, patterns))) << "the real disk has no such file";
}

#ifndef _WIN32  // the command is started as a child process on POSIX only
// Options for one run and the files they must keep out of the copy. A pattern that matches a
// folder is written here as the files beneath it.
struct TreeCase {
  std::vector<std::string> options;
  std::vector<std::string> left_out;  // of the full tree, sorted
};

// Each row is checked three ways against the same expected list: the files the command names, the
// count it reports, and the tree it leaves on disk.
TEST(ExcludeCommandTest, TheCommandLeavesOutWhatThePatternsMatch) {
  TempFolder tmp;
  const std::string src = tmp / "src";
  // "cache" is a file at the top and a folder under "deep", so "cache/" and "cache" give different
  // results. "top.txt" stands at two depths to tell "/top.txt" from "top.txt".
  const std::vector<std::string> files = {
      "a.txt",  "a.tmp",      "sub/b.tmp",      "sub/c.txt",          "node_modules/x.js", "web/node_modules/y.js",
      "cache",  "deep/cache/z", "build/x/obj/o.o", "build/y/obj/p.o", "build/x/keep.txt",  "top.txt",
      "sub/top.txt",
  };
  for (const std::string& file : files) WriteFile(src + "/" + file, file);
  WriteFile(tmp / "list", "# generated\n*.tmp\nnode_modules\n");
  // Both spellings of an option appear, with the value as the next argument and after '='. In the
  // "--exclude-from=" row '/' binds tighter than '+', so the path is joined before the prefix is
  // added.
  const TreeCase cases[] = {
      {{}, {}},
      {{"--exclude", "*.tmp"}, {"a.tmp", "sub/b.tmp"}},
      {{"--exclude=node_modules"}, {"node_modules/x.js", "web/node_modules/y.js"}},
      {{"--exclude", "build/*/obj"}, {"build/x/obj/o.o", "build/y/obj/p.o"}},
      {{"--exclude", "cache/"}, {"deep/cache/z"}},
      {{"--exclude", "cache"}, {"cache", "deep/cache/z"}},
      {{"--exclude", "sub/*.tmp"}, {"sub/b.tmp"}},
      {{"--exclude", "/top.txt"}, {"top.txt"}},
      {{"--exclude", "top.txt"}, {"sub/top.txt", "top.txt"}},
      {{"--exclude", "build", "--exclude", "sub"},
       {"build/x/keep.txt", "build/x/obj/o.o", "build/y/obj/p.o", "sub/b.tmp", "sub/c.txt", "sub/top.txt"}},
      {{"--exclude-from", tmp / "list"}, {"a.tmp", "node_modules/x.js", "sub/b.tmp", "web/node_modules/y.js"}},
      {{"--exclude-from=" + tmp / "list", "--exclude", "*.js"},
       {"a.tmp", "node_modules/x.js", "sub/b.tmp", "web/node_modules/y.js"}},
      {{"-n", "--exclude", "*.txt"}, {"a.txt", "build/x/keep.txt", "sub/c.txt", "sub/top.txt", "top.txt"}},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const std::string dst = tmp / "dst";
    // Each run needs an absent destination. Files left by the row before would no longer be listed
    // as new, and the summary would not report 0 in destination.
    std::filesystem::remove_all(dst);
    std::vector<std::string> args = c.options;
    // -v makes the command print a "new " line for each file, which the checks below collect.
    args.insert(args.end(), {"-v", src, dst});
    const Finished run = RunCommand(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");

    std::vector<std::string> expected;
    for (const std::string& file : files) {
      if (std::find(c.left_out.begin(), c.left_out.end(), file) == c.left_out.end()) expected.push_back(file);
    }
    // Both lists are sorted before they are compared, so the order in which the command lists
    // files does not matter.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> listed;
    for (const std::string& line : test::Lines(run.out)) {
      // Drops the four characters of "new ", so "new sub/c.txt" gives "sub/c.txt".
      if (line.starts_with("new ")) listed.push_back(line.substr(4));
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
    // What is left out is not even counted.
    EXPECT_EQ(test::Lines(run.out).at(expected.size()),
              "Files found: " + std::to_string(expected.size()) + " in source, 0 in destination");
    // A dry run lists and counts like a real one but must not even create the destination. The
    // test for empty options comes first because the first row has none and front() needs an
    // element. Only a leading "-n" is recognised here.
    if (!c.options.empty() && c.options.front() == "-n") {
      EXPECT_FALSE(test::Exists(dst));
    } else {
      EXPECT_EQ(fs::test::TreeOf(dst), expected);
    }
  }
}

// A list of patterns may come from a pipe: "<(...)" in the shell, or stdin.
TEST(ExcludeCommandTest, PatternsFromAPipe) {
  TempFolder tmp;
  WriteFile(tmp / "src/a.txt", "a");
  WriteFile(tmp / "src/b.tmp", "b");
  int patterns[2];
  ASSERT_EQ(::pipe(patterns), 0);
  const std::string list = "# from a pipe\n*.tmp\n";
  // The list is written before the command starts, which works because these few bytes fit in the
  // pipe's buffer. The write end is then closed, as the command would otherwise wait for an end of
  // file that never comes.
  ASSERT_EQ(::write(patterns[1], list.data(), list.size()), static_cast<ssize_t>(list.size()));
  ::close(patterns[1]);
  // The pipe's read end becomes the command's stdin, which /dev/stdin then names.
  const pid_t pid = test::StartProgram({test::CommandPath(), "-q", "--exclude-from", "/dev/stdin", tmp / "src", tmp / "dst"},
                                       {patterns[0], -1, -1});
  ::close(patterns[0]);
  // The tree can be checked only once the command has ended.
  EXPECT_EQ(test::WaitForExit(pid), 0);
  EXPECT_EQ(fs::test::TreeOf(tmp / "dst"), std::vector<std::string>{"a.txt"});
}
#endif

}  // namespace

}  // namespace replivo::cli
