// UpdateCommand in this process: the live line on a terminal, the summary,
// the flush, and stops that come before, during and after the pass.
#include "cli/update_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <regex>
#include <thread>

#include "cli/tests/cli_test_support.h"
#include "presenter/shorten_path.h"
#include "platform/fs/file_system_wrapper.h"
#include "platform/fs/testing/faulty_file_system.h"
#include "platform/fs/testing/memory_file_system.h"

namespace replivo::cli {
namespace {

using test::Lines;
using test::TempFolder;
using test::TreeOf;
using test::WriteFile;

// An output file that can be read back.
class Capture {
 public:
  explicit Capture(const std::string& path) : path_(path), fd_(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
    EXPECT_GE(fd_, 0);
  }
  ~Capture() { close(fd_); }
  int fd() const { return fd_; }
  std::string Text() const { return test::ReadFile(path_); }

 private:
  std::string path_;
  int fd_;
};

class UpdateCommandTest : public ::testing::Test {
 protected:
  Options OptionsFor(bool events) const {
    Options options;
    options.events = events;
    options.source = tmp_ / "src";
    options.dest = tmp_ / "dst";
    return options;
  }

  TempFolder tmp_;
  TempFolder out_folder_;
  Capture out_{out_folder_ / "out"};
  Capture err_{out_folder_ / "err"};
};

// Each count of the summary takes its noun in the number it has.
TEST(SummaryTextTest, CountsAgreeWithTheirNouns) {
  struct Case {
    std::uint64_t files, bytes;
    bool dry_run;
    const char* line;
  };
  const Case cases[] = {
      {0, 0, false, "Copied:      0 files, 0 B (0 bytes)"},
      {1, 1, false, "Copied:      1 file, 1 B (1 byte)"},
      {1, 5, false, "Copied:      1 file, 5 B (5 bytes)"},
      {2, 1, false, "Copied:      2 files, 1 B (1 byte)"},
      {1, 2048, true, "Would copy:  1 file, 2.00 KiB (2048 bytes)"},
  };
  for (const Case& c : cases) {
    RunTotals totals;
    totals.source_files = 1;
    totals.files_copied = c.files;
    totals.bytes_copied = c.bytes;
    totals.dry_run = c.dry_run;
    totals.errors = 1;
    const std::vector<std::string> lines = Lines(SummaryText(totals) + "\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Files found: 1 in source, 0 in destination");
    EXPECT_EQ(lines[1], c.line);
    EXPECT_EQ(lines[2], "Errors:      1");
  }
}

TEST_F(UpdateCommandTest, OnATerminalTheLiveLineFitsAndGivesWayToTheSummary) {
  for (int i = 0; i < 30; ++i) {
    WriteFile(tmp_ / "src/a rather long folder name/and another one/file-" + std::to_string(i) + ".txt",
              std::string(100 + i, 'x'));
  }
  constexpr int kColumns = 50;
  Console console(out_.fd(), err_.fd(), /*live=*/true);
  UpdateCommand command(OptionsFor(false), console, [] { return kColumns; });
  EXPECT_EQ(command.Execute(), kExitSuccess);

  const std::string out = out_.Text();
  std::vector<std::string> drawings;
  for (std::size_t at = out.find("\r\x1b[K"); at != std::string::npos;) {
    const std::size_t next = out.find("\r\x1b[K", at + 1);
    drawings.push_back(out.substr(at + 4, next == std::string::npos ? std::string::npos : next - at - 4));
    at = next;
  }
  ASSERT_GE(drawings.size(), 3u) << out;
  EXPECT_EQ(drawings.front().rfind("Scanning ", 0), 0u) << drawings.front();
  EXPECT_EQ(drawings[1], "  0%  0 B  0/30 files  0 B/s");
  for (std::size_t i = 0; i + 1 < drawings.size(); ++i) {
    EXPECT_LE(TextWidth(nullptr, drawings[i]), kColumns - 1) << drawings[i];
    EXPECT_EQ(drawings[i].find('\n'), std::string::npos) << drawings[i];
  }
  // The last erase takes the live line away; the summary stands alone.
  const std::vector<std::string> summary = Lines(drawings.back());
  ASSERT_EQ(summary.size(), 4u) << drawings.back();
  EXPECT_EQ(summary[0], "Files found: 30 in source, 0 in destination");
  EXPECT_EQ(summary[1], "Copied:      30 files, 3.35 KiB (3435 bytes)");
  EXPECT_EQ(err_.Text(), "");
  EXPECT_EQ(command.totals().files_copied, 30u);
}

TEST_F(UpdateCommandTest, AStopBeforeThePassHandlesNoFile) {
  WriteFile(tmp_ / "src/a.txt", "a");
  for (const bool events : {false, true}) {
    SCOPED_TRACE(events ? "events" : "summary");
    Console console(out_.fd(), err_.fd(), /*live=*/false);
    ftruncate(out_.fd(), 0);
    lseek(out_.fd(), 0, SEEK_SET);
    UpdateCommand command(OptionsFor(events), console, [] { return 80; });
    command.Interrupt(SIGINT);  // the signal came before the trees were scanned
    command.Interrupt(SIGTERM);  // only the first counts
    EXPECT_EQ(command.Execute(), 130);
    EXPECT_FALSE(test::Exists(tmp_ / "dst")) << "a stopped run made its destination";
    if (events) {
      EXPECT_EQ(out_.Text(), "end\nstart\nend\nfile-names \nprogress 0\nerror \n");
    } else {
      const std::vector<std::string> lines = Lines(out_.Text());
      ASSERT_EQ(lines.size(), 5u);
      // The stop reached the walk: not even the one file was listed.
      EXPECT_EQ(lines[0], "Files found: 0 in source, 0 in destination");
      EXPECT_EQ(lines[1], "Copied:      0 files, 0 B (0 bytes)");
      EXPECT_EQ(lines[4], "Stopped by SIGINT");
    }
  }
}

// Everything the command reads goes through the disk it is given, the
// pattern files of --exclude-from too: here no path is on the real disk.
TEST_F(UpdateCommandTest, PatternFilesAreReadThroughTheCommandsDisk) {
  fs::test::MemoryFileSystem disk;
  disk.AddFile("/src/a.txt", "a");
  disk.AddFile("/src/b.tmp", "b");
  disk.AddFile("/lists/mine", "*.tmp\n");
  Options options;
  options.quiet = true;
  options.source = "/src";
  options.dest = "/dst";
  options.exclude_from = {"/lists/mine"};
  Console console(out_.fd(), err_.fd(), /*live=*/false);
  UpdateCommand command(options, console, [] { return 80; }, disk);
  EXPECT_EQ(command.Execute(), kExitSuccess) << err_.Text();
  EXPECT_EQ(disk.TreeOf("/dst"), std::vector<std::string>{"a.txt"});
}

TEST_F(UpdateCommandTest, AStopAfterThePassChangesNothing) {
  WriteFile(tmp_ / "src/a.txt", "a");
  Console console(out_.fd(), err_.fd(), /*live=*/false);
  UpdateCommand command(OptionsFor(false), console, [] { return 80; });
  EXPECT_EQ(command.Execute(), kExitSuccess);
  command.Interrupt(SIGINT);
  EXPECT_EQ(command.totals().signal, 0);
  EXPECT_EQ(Lines(out_.Text()).size(), 4u);
}

// The flush through the whole command, over the POSIX calls double, which
// counts the write-back starts and syncfs calls and can break them.
TEST_F(UpdateCommandTest, FlushesBeforeTheSummaryUnlessToldNot) {
  WriteFile(tmp_ / "src/a.txt", "a");
  WriteFile(tmp_ / "src/sub/b.txt", "b");
  for (const bool flush : {true, false}) {
    SCOPED_TRACE(flush ? "flush" : "--no-flush");
    std::filesystem::remove_all(tmp_ / "dst");
    ftruncate(out_.fd(), 0);
    lseek(out_.fd(), 0, SEEK_SET);
    fs::FaultyFileSystem disk;
    Options options = OptionsFor(false);
    options.flush = flush;
    Console console(out_.fd(), err_.fd(), /*live=*/false);
    UpdateCommand command(options, console, [] { return 80; }, disk);
    EXPECT_EQ(command.Execute(), kExitSuccess);
    EXPECT_EQ(disk.calls().Count(fs::PosixCall::kSyncfs), flush ? 1 : 0);
    EXPECT_EQ(disk.calls().Count(fs::PosixCall::kSyncFileRange), flush ? 2 : 0);
    EXPECT_EQ(test::ReadFile(tmp_ / "dst/sub/b.txt"), "b");
    const std::vector<std::string> lines = Lines(out_.Text());
    ASSERT_EQ(lines.size(), 4u) << out_.Text();
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(flush ? R"(Time: +\d+\.\d\d s \(flush \d+\.\d\d s\))"
                                                            : R"(Time: +\d+\.\d\d s)")))
        << lines[3];
    EXPECT_EQ(command.totals().flush_seconds.has_value(), flush);
    EXPECT_EQ(err_.Text(), "");
  }
}

// A DEST on a disk that fills up: the copy that meets it, one line of the
// files not tried, exit 1, and the summary counts what was copied.
TEST_F(UpdateCommandTest, AFullDestinationEndsTheRunWithTwoErrorLinesAndExitsOne) {
  for (int i = 0; i < 20; ++i) WriteFile(tmp_ / ("src/f" + std::to_string(10 + i)), std::string(100 * 1024, 'x'));
  test::MakeFolders(tmp_ / "dst");
  if (::mount("tmpfs", (tmp_ / "dst").c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
  }
  Options options = OptionsFor(false);
  options.flush = true;
  Console console(out_.fd(), err_.fd(), /*live=*/false);
  UpdateCommand command(options, console, [] { return 80; });
  const int status = command.Execute();
  const std::size_t there = TreeOf(tmp_ / "dst").size();
  ::umount((tmp_ / "dst").c_str());

  EXPECT_EQ(status, kExitErrors);
  const std::vector<std::string> errors = Lines(err_.Text());
  ASSERT_EQ(errors.size(), 2u) << err_.Text();
  EXPECT_TRUE(std::regex_match(errors[0], std::regex("replivo-update: " + tmp_ / "src/f\\d\\d -> " + tmp_ /
                                                     "dst/f\\d\\d: No space left on device \\(28\\)")))
      << errors[0];
  EXPECT_EQ(errors[1], "replivo-update: " + std::to_string(command.totals().source_files - there - 1) +
                           " files not tried: No space left on device (28)");
  EXPECT_GT(there, 3u);
  EXPECT_EQ(command.totals().files_copied, there);
  const std::vector<std::string> lines = Lines(out_.Text());
  ASSERT_EQ(lines.size(), 4u) << out_.Text();
  EXPECT_EQ(lines[1].rfind("Copied:      " + std::to_string(there) + " files, ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "Errors:      2");
  EXPECT_NE(lines[3].find("(flush "), std::string::npos) << "the flush ran after the end: " << lines[3];
}

TEST_F(UpdateCommandTest, AFailedFlushIsAnErrorLineOnDestAndExitsOne) {
  WriteFile(tmp_ / "src/a.txt", "a");
  fs::FaultyFileSystem disk;
  disk.calls().Fail(fs::PosixCall::kSyncfs, EIO);
  for (const bool events : {false, true}) {
    SCOPED_TRACE(events ? "events" : "summary");
    std::filesystem::remove_all(tmp_ / "dst");
    ftruncate(out_.fd(), 0);
    lseek(out_.fd(), 0, SEEK_SET);
    Console console(out_.fd(), err_.fd(), /*live=*/false);
    UpdateCommand command(OptionsFor(events), console, [] { return 80; }, disk);
    EXPECT_EQ(command.Execute(), kExitErrors);
    EXPECT_EQ(test::ReadFile(tmp_ / "dst/a.txt"), "a") << "copied, but maybe not on the disk";
    const std::vector<std::string> lines = Lines(out_.Text());
    if (events) {
      const auto flush = std::find(lines.begin(), lines.end(), "flush");
      ASSERT_NE(flush, lines.end()) << out_.Text();
      ASSERT_LT(flush + 2, lines.end());
      EXPECT_EQ(*(flush + 1), "error Error code number: 5  " + tmp_ / "dst");
      EXPECT_EQ(*(flush + 2), "end");
    } else {
      EXPECT_EQ(err_.Text(), "replivo-update: " + tmp_ / "dst" + ": Input/output error (5)\n");
      ASSERT_EQ(lines.size(), 4u) << out_.Text();
      EXPECT_EQ(lines[2], "Errors:      1");
    }
  }
}

// By then every file is reached, so the total is exact: the bytes of the
// two copies, none of the file left alone.
TEST_F(UpdateCommandTest, OnATerminalTheLiveLineSaysWhileTheCopiesAreFlushed) {
  WriteFile(tmp_ / "src/file-0", "data");
  WriteFile(tmp_ / "src/file-1", "data");
  WriteFile(tmp_ / "src/file-2", "datadata");
  WriteFile(tmp_ / "dst/file-0", "data");  // as new as its source
  fs::FaultyFileSystem disk;
  // The live line as it stands while the disk is being waited for.
  std::string at_flush;
  disk.calls().SetHook([&](fs::PosixCall call, const char*) {
    if (call == fs::PosixCall::kSyncfs) at_flush = out_.Text().substr(out_.Text().rfind("\r\x1b[K") + 4);
  });
  Console console(out_.fd(), err_.fd(), /*live=*/true);
  UpdateCommand command(OptionsFor(false), console, [] { return 80; }, disk);
  EXPECT_EQ(command.Execute(), kExitSuccess);
  EXPECT_TRUE(std::regex_match(at_flush, std::regex(R"(100%  12 B of 12 B  3/3 files  \S+ \S+/s  writing to disk)")))
      << "'" << at_flush << "'";
}

// Stops the command from another thread the moment the engine starts its
// copy number `at` (from 1), over `target`.
class StopAtCopy final : public fs::FileSystemWrapper {
 public:
  StopAtCopy(fs::FileSystem& target, int signal, int at) : FileSystemWrapper(target), signal_(signal), at_(at) {}
  void Attach(UpdateCommand* command) { command_ = command; }


 protected:
  int ForwardCopy(const fs::CopyRequest& copy) override {
    if (++copies_ == at_) std::thread([this] { command_->Interrupt(signal_); }).join();
    return FileSystemWrapper::ForwardCopy(copy);
  }

 private:
  const int signal_;
  const int at_;
  UpdateCommand* command_ = nullptr;
  std::atomic<int> copies_{0};
};

// Stops the command from another thread the moment the engine starts a copy,
// and lets that copy, and any other, go on only once the stop has returned.
class StopOnFirstCopy final : public fs::FileSystemWrapper {
 public:
  explicit StopOnFirstCopy(int signal) : FileSystemWrapper(fs::Default()), signal_(signal) {}
  void Attach(UpdateCommand* command) { command_ = command; }
  int copies() const { return copies_.load(); }

 protected:
  int ForwardCopy(const fs::CopyRequest& copy) override {
    {
      std::lock_guard lock(mutex_);
      if (copies_++ == 0) std::thread([this] { command_->Interrupt(signal_); }).join();
    }
    return FileSystemWrapper::ForwardCopy(copy);
  }

 private:
  const int signal_;
  UpdateCommand* command_ = nullptr;
  std::mutex mutex_;
  std::atomic<int> copies_{0};
};

class UpdateCommandThreadingTest : public UpdateCommandTest {};

TEST_F(UpdateCommandThreadingTest, AStopFromAnotherThreadAbandonsTheCopyInProgress) {
  // Files this large the engine copies on the pass's own thread, with live
  // progress, and copies nothing after one until it is done: the stop falls
  // into the first copy, and the second file must stay untouched.
  WriteFile(tmp_ / "src/a.bin", std::string(std::size_t{4} << 20, 'a'));
  WriteFile(tmp_ / "src/b.bin", std::string(std::size_t{4} << 20, 'b'));
  for (const bool events : {false, true}) {
    SCOPED_TRACE(events ? "events" : "summary");
    ftruncate(out_.fd(), 0);
    lseek(out_.fd(), 0, SEEK_SET);
    ftruncate(err_.fd(), 0);
    lseek(err_.fd(), 0, SEEK_SET);
    StopOnFirstCopy disk(SIGTERM);
    Console console(out_.fd(), err_.fd(), /*live=*/false);
    UpdateCommand command(OptionsFor(events), console, [] { return 80; }, disk);
    disk.Attach(&command);
    EXPECT_EQ(command.Execute(), 143);
    EXPECT_EQ(disk.copies(), 1) << "a file was started after the stop";
    EXPECT_EQ(TreeOf(tmp_ / "dst"), std::vector<std::string>{});

    const std::vector<std::string> lines = Lines(out_.Text());
    if (events) {
      ASSERT_EQ(lines.size(), 9u) << out_.Text();
      const std::string first = lines[2].substr(lines[2].find(tmp_.path()), lines[2].find("\\r") - lines[2].find(tmp_.path()));
      EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), (std::vector<std::string>{"start", "progress 0"}));
      EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
                (std::vector<std::string>{"end", "error Error code number: " + std::to_string(fs::kCancelledCode) + "  " + first,
                                          "end", "file-names ", "progress 0", "error "}));
      EXPECT_EQ(err_.Text(), "");
    } else {
      EXPECT_EQ(Lines(err_.Text()).size(), 1u);
      EXPECT_EQ(err_.Text().rfind("replivo-update: " + tmp_.path() + "/src/", 0), 0u) << err_.Text();
      EXPECT_TRUE(err_.Text().ends_with(": Operation canceled (" + std::to_string(ECANCELED) + ")\n")) << err_.Text();
      ASSERT_EQ(lines.size(), 5u);
      EXPECT_EQ(lines[2], "Errors:      1");
      EXPECT_EQ(lines[4], "Stopped by SIGTERM");
    }
  }
}

TEST_F(UpdateCommandThreadingTest, AStoppedRunStillFlushesWhatItCopied) {
  // Large files: the pass copies them on its own thread, one after the other.
  WriteFile(tmp_ / "src/a.bin", std::string(std::size_t{4} << 20, 'a'));
  WriteFile(tmp_ / "src/b.bin", std::string(std::size_t{4} << 20, 'b'));
  fs::FaultyFileSystem faulty;
  StopAtCopy disk(faulty, SIGINT, 2);
  Console console(out_.fd(), err_.fd(), /*live=*/false);
  UpdateCommand command(OptionsFor(true), console, [] { return 80; }, disk);
  disk.Attach(&command);
  EXPECT_EQ(command.Execute(), 130);
  EXPECT_EQ(TreeOf(tmp_ / "dst"), std::vector<std::string>{"a.bin"});
  // The stop closed the disk to copies, not to the flush.
  EXPECT_EQ(faulty.calls().Count(fs::PosixCall::kSyncfs), 1);
  const std::vector<std::string> lines = Lines(out_.Text());
  ASSERT_GE(lines.size(), 5u) << out_.Text();
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
            (std::vector<std::string>{"flush", "end", "file-names ", "progress 0", "error "}));
}

}  // namespace
}  // namespace replivo::cli
