// A pass that flushes: each copy's write-back is started as it is written,
// and after the last file (after a stop too) the pass waits for its file
// systems before its end events; a flush that fails is an error line on the
// destination root. Counted and broken through the POSIX calls double.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "presenter/replivo.h"
#include "presenter/tests/event_log.h"
#include "platform/fs/testing/temp_folder.h"
#include "platform/fs/testing/faulty_file_system.h"

namespace replivo {
namespace {

using fs::PosixCall;
using test::EventLog;
using fs::test::ContentOf;
using fs::test::TempFolder;
using fs::test::WriteFile;

TReplivo::Options Flushing() {
  TReplivo::Options options;
  options.flush = true;
  return options;
}

// A run of the tree's src into its dest over `disk`, every event logged
// (but the engine's last error line, as it goes).
EventLog RunLogged(const TempFolder& tree, fs::FileSystem& disk, const TReplivo::Options& options = Flushing()) {
  TReplivo engine(tree / "src", tree / "dest", disk, host::Current(), options);
  EventLog log;
  log.Bind(engine);
  engine.Run();
  engine.OnError.Clear();
  return log;
}

TEST(Flush, WaitsAfterTheLastFileAndBeforeTheEndEvents) {
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    TempFolder tree;
    for (const char* name : {"a.txt", "sub/b.txt", "sub/deeper/c.txt"}) WriteFile(tree / "src/" + name, name);
    fs::FaultyFileSystem disk;
    TReplivo engine(tree / "src", tree / "dest", disk, host::Current(), Flushing());
    engine.PassThreads = threads;
    EventLog log;
    log.Bind(engine, /*file_names=*/true, /*copy_progress=*/false);
    // At the flush every copy is in place: nothing is copied after it.
    std::vector<std::string> at_flush;
    disk.calls().SetHook([&](PosixCall call, const char*) {
      if (call == PosixCall::kSyncfs) at_flush = fs::test::TreeOf(tree / "dest");
    });
    engine.Run();

    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 11u) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.end()),
              (std::vector<std::string>{"flush", "end", "file-names ", "progress 0"}));
    EXPECT_EQ(disk.calls().Count(PosixCall::kSyncFileRange), 3) << "one write-back start per copy";
    EXPECT_EQ(disk.calls().Count(PosixCall::kSyncfs), 1) << "one file system";
    EXPECT_EQ(at_flush, (std::vector<std::string>{"a.txt", "sub/b.txt", "sub/deeper/c.txt"}));
    EXPECT_TRUE(log.Lines("error").empty());
  }
}

// What flushes nothing: a pass not asked to, a dry run, and a pass that
// copied nothing (no file of the run is waiting to reach the disk).
TEST(Flush, NoneWithoutTheOptionInADryRunOrWithNothingCopied) {
  struct Case {
    const char* what;
    bool flush;
    bool dry_run;
    bool up_to_date;
  };
  for (const Case& c : {Case{"not asked", false, false, false}, Case{"dry run", true, true, false},
                        Case{"nothing to copy", true, false, true}}) {
    SCOPED_TRACE(c.what);
    TempFolder tree;
    WriteFile(tree / "src/a.txt", "a");
    if (c.up_to_date) {
      WriteFile(tree / "dest/a.txt", "a");
      fs::test::SetModificationTime(tree / "dest/a.txt", fs::test::MtimeNs(tree / "src/a.txt") / 1'000'000'000, 0, /*follow_links=*/true);
      fs::test::SetModificationTime(tree / "src/a.txt", fs::test::MtimeNs(tree / "src/a.txt") / 1'000'000'000, 0, /*follow_links=*/true);
    }
    fs::FaultyFileSystem disk;
    TReplivo::Options options;
    options.flush = c.flush;
    options.dry_run = c.dry_run;
    const EventLog log = RunLogged(tree, disk, options);
    EXPECT_TRUE(log.Lines("flush").empty());
    EXPECT_EQ(disk.calls().Count(PosixCall::kSyncfs), 0);
    EXPECT_EQ(disk.calls().Count(PosixCall::kSyncFileRange), 0);
    EXPECT_EQ(ContentOf(tree / "dest/a.txt"), c.dry_run ? "" : "a");
  }
}

TEST(Flush, AFailureIsAnErrorLineOnTheDestinationRoot) {
  TempFolder tree;
  WriteFile(tree / "src/a.txt", "a");
  WriteFile(tree / "src/b.txt", "b");
  fs::FaultyFileSystem disk;
  disk.calls().Fail(PosixCall::kSyncfs, EIO);  // the drive was pulled
  const EventLog log = RunLogged(tree, disk);
  EXPECT_EQ(log.Lines("error"),
            (std::vector<std::string>{"error Error code number: " + std::to_string(EIO) + "  " + tree / "dest"}));
  const std::vector<std::string> lines = log.Lines();
  const auto flush = std::find(lines.begin(), lines.end(), "flush");
  ASSERT_NE(flush, lines.end());
  EXPECT_EQ(*(flush + 1), "error Error code number: 5  " + tree / "dest") << "the error follows the flush";
  EXPECT_EQ(*(flush + 2), "end");
}

TEST(Flush, AWriteBackThatCannotStartFailsTheCopyAndKeepsTheOlderOne) {
  TempFolder tree;
  WriteFile(tree / "src/a.txt", "new data");
  WriteFile(tree / "dest/a.txt", "old");
  fs::test::SetModificationTime(tree / "dest/a.txt", fs::test::LocalTime(2001, 1, 1), 0, /*follow_links=*/true);
  fs::FaultyFileSystem disk;
  disk.calls().Fail(PosixCall::kSyncFileRange, EIO);
  const EventLog log = RunLogged(tree, disk);
  EXPECT_EQ(log.Lines("error"), (std::vector<std::string>{"error Error code number: 5  " + tree / "src/a.txt"}));
  EXPECT_EQ(ContentOf(tree / "dest/a.txt"), "old");
  EXPECT_EQ(fs::test::TreeOf(tree / "dest"), std::vector<std::string>{"a.txt"}) << "a temporary file was left";
  // Nothing was copied: nothing to wait for.
  EXPECT_EQ(disk.calls().Count(PosixCall::kSyncfs), 0);
}

TEST(Flush, AStoppedPassFlushesWhatItCopied) {
  TempFolder tree;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(tree / "src/" + name, name);
  fs::FaultyFileSystem disk;
  TReplivo engine(tree / "src", tree / "dest", disk, host::Current(), Flushing());
  engine.PassThreads = 1;
  EventLog log;
  log.Bind(engine, /*file_names=*/false, /*copy_progress=*/false);
  engine.OnCopied.Bind([&](const std::string&, bool, std::int64_t) { engine.Stop(); });
  engine.Run();
  EXPECT_EQ(fs::test::TreeOf(tree / "dest"), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(disk.calls().Count(PosixCall::kSyncfs), 1);
  // Stop's own end on the stopping thread, then the pass's flush and end.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"start", "progress 0", "end", "flush", "end", "progress 0"}));
}

// A second file system mounted below the destination root: one syncfs for
// each file system a copy landed on, none for one it did not.
TEST(Flush, EachFileSystemACopyLandedOnOnce) {
  TempFolder tree;
  fs::test::MakeFolders(tree / "dest/stick");
  fs::test::MakeFolders(tree / "dest/idle");
  if (::mount("flush-test", (tree / "dest/stick").c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  if (::mount("flush-test", (tree / "dest/idle").c_str(), "tmpfs", 0, "size=1m") != 0) {
    ::umount2((tree / "dest/stick").c_str(), MNT_DETACH);
    GTEST_SKIP() << "cannot mount a second tmpfs here: " << std::strerror(errno);
  }
  WriteFile(tree / "src/a.txt", "a");
  WriteFile(tree / "src/stick/b.txt", "b");
  WriteFile(tree / "src/stick/c/d.txt", "d");
  fs::test::MakeFolders(tree / "src/idle");
  {
    fs::FaultyFileSystem disk;
    const EventLog log = RunLogged(tree, disk);
    EXPECT_TRUE(log.Lines("error").empty());
    EXPECT_EQ(disk.calls().Count(PosixCall::kSyncfs), 2) << "the root's and the stick's";
    EXPECT_EQ(ContentOf(tree / "dest/stick/c/d.txt"), "d");
  }
  {
    // No descriptor to be had for the stick's syncfs: its copies might not
    // be on it, and the flush says so.
    WriteFile(tree / "src/stick/e.txt", "e");
    fs::FaultyFileSystem disk;
    disk.calls().Fail(PosixCall::kDup, EMFILE);
    const EventLog log = RunLogged(tree, disk);
    EXPECT_EQ(log.Lines("error"),
              (std::vector<std::string>{"error Error code number: " + std::to_string(EMFILE) + "  " + tree / "dest"}));
    EXPECT_EQ(disk.calls().Count(PosixCall::kSyncfs), 1) << "the root's";
  }
  ::umount2((tree / "dest/stick").c_str(), MNT_DETACH);
  ::umount2((tree / "dest/idle").c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace replivo
