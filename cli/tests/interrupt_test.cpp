// The stop signals during a copy: the copy is abandoned cleanly, its error
// line and the end events come out, the command exits 128 + the signal, and
// nothing partial is left under the destination's name. And SIGINT during
// the inventory of a large tree, which must end the walk itself.
//
// The copy is held in place without any timing: the command's stdout is a
// one-page pipe that the test fills beforehand, leaving room for exactly the
// lines that come before the first file-progress line. The command then
// blocks on writing that line, inside the progress routine of the copy,
// after its first chunk; the signal is sent while it is blocked, and only
// once the command has taken the signal does the test read the pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/event_text.h"
#include "cli/tests/cli_test_support.h"

namespace replivo::cli {
namespace {

using namespace test;

// Three chunks of the copy: the line after the first blocks it, so the
// others can never slip through before the stop.
constexpr std::size_t kBigFile = std::size_t{24} << 20;

// Waits until `done` holds or the deadline passes.
template <class Predicate>
bool WaitUntil(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// True once no signal is pending for the process as a whole any more: the
// command's watcher thread has taken it.
bool NoSignalPending(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("ShdPnd:", 0) == 0) return line.find_first_not_of("0 \t", 7) == std::string::npos;
  }
  return true;  // gone already
}

struct InterruptCase {
  int signal;
  int exit_code;
  bool older_copy_exists;
};

TEST(InterruptThreadingTest, AStopDuringACopyLeavesNothingPartialBehind) {
  const InterruptCase cases[] = {
      {SIGINT, 130, false},
      {SIGTERM, 143, false},
      {SIGHUP, 129, false},  // the terminal or the ssh session went away
      {SIGQUIT, 131, false},
      {SIGINT, 130, true},
      {SIGHUP, 129, true},
  };
  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "signal " << c.signal << (c.older_copy_exists ? ", older copy" : ""));
    TempFolder tmp;
    const std::string src = tmp / "src";
    const std::string dst = tmp / "dst";
    WriteFile(src + "/big.bin", std::string(kBigFile, 'z'));
    if (c.older_copy_exists) {
      WriteFile(dst + "/big.bin", "the older copy");
      SetMtime(dst + "/big.bin", 946'684'800);
    }
    struct stat before {};
    if (c.older_copy_exists) {
      ASSERT_EQ(stat((dst + "/big.bin").c_str(), &before), 0);
    }

    int out[2], err[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    const int capacity = fcntl(out[1], F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, 0);
    const std::string before_copy =
        "start\nprogress 0\n" +
        TextEventLine("file-names", "From - " + src + "/big.bin\r\nTo - " + dst + "/big.bin") + "\n";
    // Room for those lines and one byte more: no "file-progress N" fits.
    const std::size_t filler_size = static_cast<std::size_t>(capacity) - before_copy.size() - 1;
    const std::string filler = std::string(filler_size - 1, '#') + "\n";
    ASSERT_EQ(write(out[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));

    const pid_t pid = StartCommand({"--events", src, dst}, out[1], err[1]);
    close(out[1]);
    close(err[1]);
    ASSERT_GT(pid, 0);

    ASSERT_TRUE(WaitUntil([&] {
      int queued = 0;
      return ioctl(out[0], FIONREAD, &queued) == 0 && queued == capacity - 1;
    })) << "the lines before the copy did not come";
    ASSERT_EQ(kill(pid, c.signal), 0);
    ASSERT_TRUE(WaitUntil([&] { return NoSignalPending(pid); })) << "the signal was not taken";

    const std::string output = ReadToEnd(out[0]);
    const std::string errors = ReadToEnd(err[0]);
    close(out[0]);
    close(err[0]);
    EXPECT_EQ(WaitForExit(pid), c.exit_code);
    EXPECT_EQ(errors, "");

    ASSERT_EQ(output.substr(0, filler.size() + before_copy.size()), filler + before_copy);
    const std::vector<std::string> lines = Lines(output.substr(filler.size() + before_copy.size()));
    // One end from the stop, on the watcher thread, wherever it fell (the
    // stop may come while the first chunk is still on its way); one from
    // the pass itself.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "end"), 2) << output.substr(filler.size());
    std::vector<std::string> pass_lines;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(pass_lines),
                 [](const std::string& line) { return line != "end"; });
    // Reports of the chunks done before the stop (none when the stop came
    // before the copy's first poll), then the abandoned copy's error.
    ASSERT_GE(pass_lines.size(), 4u) << output.substr(filler.size());
    const std::vector<std::string> last(pass_lines.end() - 4, pass_lines.end());
    EXPECT_EQ(last, (std::vector<std::string>{"error Error code number: " + std::to_string(fs::kCancelledCode) + "  " + src +
                                                  "/big.bin",
                                              "file-names ", "progress 0", "error "}));
    for (auto it = pass_lines.begin(); it != pass_lines.end() - 4; ++it) {
      EXPECT_TRUE(it->starts_with("file-progress ") && *it != "file-progress 100") << *it;
    }

    if (c.older_copy_exists) {
      EXPECT_EQ(TreeOf(dst), (std::vector<std::string>{"big.bin"}));
      EXPECT_EQ(ReadFile(dst + "/big.bin"), "the older copy");
      struct stat after {};
      ASSERT_EQ(stat((dst + "/big.bin").c_str(), &after), 0);
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
      EXPECT_EQ(after.st_ino, before.st_ino);
    } else {
      EXPECT_EQ(TreeOf(dst), std::vector<std::string>{}) << "a partial or temporary file was left";
    }
  }
}

TEST(InterruptThreadingTest, SigintDuringTheScanEndsTheWalkItself) {
  // A tree of 10^5 files made of 50 links: each of five levels holds ten
  // links to the next, the last one file. The walk follows every link
  // (none leads back to a folder it stands in), so it lists 100,000 paths
  // and takes a good while; the stop has to end it, not wait for it.
  constexpr int kLevels = 6;
  constexpr std::size_t kFiles = 100'000;
  TempFolder tmp;
  for (int level = 1; level <= kLevels; ++level) MakeFolders(tmp / "l" + std::to_string(level));
  for (int level = 1; level < kLevels; ++level) {
    for (int link = 0; link < 10; ++link) {
      const std::string path = tmp / "l" + std::to_string(level) + "/a" + std::to_string(link);
      ASSERT_EQ(symlink((tmp / "l" + std::to_string(level + 1)).c_str(), path.c_str()), 0);
    }
  }
  WriteFile(tmp / "l" + std::to_string(kLevels) + "/f", "f");
  const std::string src = tmp / "l1";
  const std::string dst = tmp / "dst";

  int out[2], err[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  const pid_t pid = StartCommand({src, dst}, out[1], err[1]);
  close(out[1]);
  close(err[1]);
  ASSERT_GT(pid, 0);
  // The destination is made just before the walk begins.
  ASSERT_TRUE(WaitUntil([&] { return Exists(dst); })) << "the command never got to its walk";
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(kill(pid, SIGINT), 0);

  const std::string output = ReadToEnd(out[0]);
  const std::string errors = ReadToEnd(err[0]);
  close(out[0]);
  close(err[0]);
  EXPECT_EQ(WaitForExit(pid), 130);
  // No error line: folders the stopped walk did not list are no failure.
  EXPECT_EQ(errors, "");
  const std::vector<std::string> lines = Lines(output);
  ASSERT_EQ(lines.size(), 5u) << output;
  std::size_t found = kFiles;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "Files found: %zu in source", &found), 1) << lines[0];
  EXPECT_LT(found, kFiles) << "the walk ran to its end before the stop was made";
  EXPECT_EQ(lines[1], "Copied:      0 files, 0 B (0 bytes)");
  EXPECT_EQ(lines[4], "Stopped by SIGINT");
  EXPECT_EQ(TreeOf(dst), std::vector<std::string>{});
}

}  // namespace
}  // namespace replivo::cli
