// The facts the update core tells of a run, through a recording double:
// what was decided and done for each file, in walk order, the folders that
// could not be listed, the bytes of a copy while it runs, and the totals;
// the same on any number of threads, all told on the thread of the run.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/tests/fact_log.h"
#include "engine/tests/scripted_disk.h"
#include "engine/update_core.h"
#include "platform/fs/file_system_wrapper.h"
#include "platform/fs/testing/platform_codes.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo {
namespace {

using fs::test::ContentOf;
using fs::test::LocalTime;
using fs::test::Native;
using fs::test::TempFolder;
using fs::test::TreeOf;
using fs::test::WriteFile;
using test::FactLog;

// The real disk, but: copies of chosen names fail with chosen codes,
// listings of chosen folders are refused, the copy of one chosen name only
// reports a chosen sequence of progress and writes nothing, and the flush
// can fail. Every form of a copy (by path or in open folders, plain or
// flushed) meets the script.
class ScriptedDisk final : public fs::FileSystemWrapper {
 public:
  ScriptedDisk() : FileSystemWrapper(fs::Default()) {}

  std::map<std::string, int> copy_failures;  // name -> code
  std::set<std::string> unreadable;          // folders as the walk spells them, with the separator
  std::string scripted;                      // the name whose copy only reports
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;
  int flush_error = 0;
  int flushes = 0;

  std::unique_ptr<fs::DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    if (unreadable.count(folder) != 0) {
      error = 13;
      return nullptr;
    }
    return target().OpenSearch(folder, error);
  }
  int ForwardCopy(const fs::CopyRequest& copy) override {
    const fs::Place& source = copy.source();
    const std::string name = source.folder() != nullptr
                                 ? source.name()
                                 : source.path().substr(source.path().find_last_of(fs::kSeparator) + 1);
    if (const int code = Scripted(name, copy.progress()); code >= 0) return code;
    return FileSystemWrapper::ForwardCopy(copy);
  }
  int Flush(fs::WriteBack& write_back) override {
    ++flushes;
    const int error = target().Flush(write_back);
    return flush_error != 0 ? flush_error : error;
  }

 private:
  // The scripted outcome of copying `name`; -1: a real copy.
  int Scripted(const std::string& name, const fs::CopyProgress& progress) const {
    if (const auto failure = copy_failures.find(name); failure != copy_failures.end()) return failure->second;
    if (name != scripted) return -1;
    for (const auto& [total, copied] : reports) progress(total, copied);
    return 0;
  }
};

const std::int64_t kOld = LocalTime(2021, 3, 4);
const std::int64_t kNew = LocalTime(2022, 3, 4);

struct FileCase {
  const char* name;  // below src/, '/' between names
  const char* content;
  std::int64_t source_time;
  std::int64_t dest_time;  // 0: no destination file
  int failure;             // the copy's scripted code; 0: a real copy
  const char* run;         // the FileFinished line of a run
  const char* dry;         // and of a dry run
};

// In walk order (byte order of the names, a folder's files where its name
// falls). Every destination file holds "kept" (4 bytes).
const FileCase kFiles[] = {
    {"a-new.txt", "new", kNew, 0, 0, "new a-new.txt copied 3", "new a-new.txt copied 3"},
    {"b-older.txt", "newer", kNew, kOld, 0, "update b-older.txt copied 5", "update b-older.txt copied 5"},
    {"c-equal.txt", "same", kNew, kNew, 0, "not-newer c-equal.txt left 4", "not-newer c-equal.txt left 4"},
    // In the source's slot, of another size: a copy cut short, copied again.
    {"c-torn.txt", "longer", kNew, kNew, 0, "update c-torn.txt copied 6", "update c-torn.txt copied 6"},
    {"d-newer-copy.txt", "older", kOld, kNew, 0, "not-newer d-newer-copy.txt left 5",
     "not-newer d-newer-copy.txt left 5"},
    // Refused by the destination: one file's failure, the pass goes on.
    {"e-refused.txt", "full", kNew, 0, 13, "new e-refused.txt failed 13 4", "new e-refused.txt copied 4"},
    {"f-update-fails.txt", "broken", kNew, kOld, 5, "update f-update-fails.txt failed 5 6",
     "update f-update-fails.txt copied 6"},
    {"sub/g-new.txt", "g", kNew, 0, 0, "new sub/g-new.txt copied 1", "new sub/g-new.txt copied 1"},
};

TEST(UpdateFacts, TellEachFileInWalkOrderWithWhatWasDecidedAndDone) {
  TempFolder tree;
  for (const FileCase& c : kFiles) {
    WriteFile(tree / ("src/" + std::string(c.name)), c.content);
    fs::test::SetModificationTime(tree / ("src/" + std::string(c.name)), c.source_time);
  }
  WriteFile(tree / "src/unread/never-seen.txt", "x");
  for (const bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run ? "dry run" : "run");
    const std::string dest = dry_run ? "dry" : "dest";
    for (const FileCase& c : kFiles) {
      if (c.dest_time == 0) continue;
      WriteFile(tree / (dest + "/" + c.name), "kept");
      fs::test::SetModificationTime(tree / (dest + "/" + c.name), c.dest_time);
    }
    const std::vector<std::string> before = TreeOf(tree / dest);
    ScriptedDisk disk;
    for (const FileCase& c : kFiles) {
      const std::string name = c.name;
      if (c.failure != 0) disk.copy_failures[name.substr(name.find_last_of('/') + 1)] = c.failure;
    }
    disk.unreadable.insert(tree / "src/unread/");
    UpdateCore::Options options;
    options.dry_run = dry_run;
    UpdateCore core(tree / "src", tree / dest, disk, options);
    FactLog log;
    core.Run(log);

    std::vector<std::string> expected = {"start", "unread 13 " + (tree / "src/unread")};
    std::uint64_t copied = 0, bytes = 0, failed = 0;
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
      const FileCase& c = kFiles[i];
      expected.push_back("file " + std::to_string(i) + " " + Native(c.name));
      expected.push_back(Native(dry_run ? c.dry : c.run));
      if (c.failure != 0 && !dry_run) {
        ++failed;
      } else if (std::string(c.run).find(" left ") == std::string::npos) {
        ++copied;
        bytes += std::string(c.content).size();
      }
    }
    expected.push_back("end " + std::to_string(std::size(kFiles)) + " finished, " + std::to_string(failed) +
                       " failed, 1 unread, " + std::to_string(copied) + " copied (" + std::to_string(bytes) +
                       " bytes)");
    std::vector<std::string> lines = log.lines;
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("bytes "); });
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(log.off_thread, 0);

    ASSERT_EQ(log.finished.size(), std::size(kFiles));
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
      const FactLog::File& file = log.finished[i];
      EXPECT_EQ(file.index, i);
      EXPECT_EQ(file.source, tree / ("src/" + std::string(kFiles[i].name)));
      EXPECT_EQ(file.destination, tree / (dest + "/" + kFiles[i].name));
      EXPECT_EQ(file.relative, Native(kFiles[i].name));
      EXPECT_EQ(file.prepared, "") << "no preparer, nothing prepared";
      // A real copy's last report is the whole file.
      const bool real_copy = file.copied && !dry_run;
      EXPECT_EQ(file.bytes_copied, real_copy ? file.size : 0) << file.relative;
    }
    ASSERT_TRUE(log.totals);
    EXPECT_EQ(core.Totals().copied, log.totals->copied);
    EXPECT_EQ(core.Totals().errors(), failed + 1);

    if (dry_run) {
      EXPECT_EQ(TreeOf(tree / dest), before) << "a dry run wrote";
    } else {
      EXPECT_EQ(ContentOf(tree / "dest/b-older.txt"), "newer");
      EXPECT_EQ(ContentOf(tree / "dest/c-equal.txt"), "kept");
      EXPECT_EQ(ContentOf(tree / "dest/c-torn.txt"), "longer");
      EXPECT_EQ(ContentOf(tree / "dest/f-update-fails.txt"), "kept");
      EXPECT_EQ(ContentOf(tree / "dest/sub/g-new.txt"), "g");
      EXPECT_FALSE(fs::test::Exists(tree / "dest/e-full.txt"));
    }
  }
}

TEST(UpdateFacts, TheBytesOfACopyComeBetweenItsStartAndItsEnd) {
  TempFolder tree;
  WriteFile(tree / "src/a.txt", "a");
  WriteFile(tree / "src/b-scripted", "not copied, only reported");
  WriteFile(tree / "src/c-empty", "");
  ScriptedDisk disk;
  disk.scripted = "b-scripted";
  disk.reports = {{8, 1}, {8, 3}, {8, 8}};
  UpdateCore core(tree / "src", tree / "dest", disk);
  core.PassThreads = 1;
  FactLog log;
  core.Run(log);
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "start", "file 0 a.txt", "bytes 0 1/1", "new a.txt copied 1", "file 1 b-scripted",
                           "bytes 1 1/8", "bytes 1 3/8", "bytes 1 8/8", "new b-scripted copied 25", "file 2 c-empty",
                           "new c-empty copied 0", "end 3 finished, 0 failed, 0 unread, 3 copied (26 bytes)"}));
  ASSERT_EQ(log.finished.size(), 3u);
  EXPECT_EQ(log.finished[1].bytes_total, 8);
  EXPECT_EQ(log.finished[1].bytes_copied, 8);
  EXPECT_EQ(log.finished[2].bytes_total, -1) << "an empty file reports nothing";
}

TEST(UpdateFacts, APassThatFlushesTellsTheFlushAfterItsLastFileAndBeforeItsEnd) {
  const struct {
    const char* what;
    bool copies;
    int flush_error;
  } cases[] = {{"copied", true, 0}, {"flush_fails", true, 5}, {"nothing_copied", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder tree;
    WriteFile(tree / "src/a.txt", "a");
    fs::test::SetModificationTime(tree / "src/a.txt", kNew);
    if (!c.copies) {
      WriteFile(tree / "dest/a.txt", "a");
      fs::test::SetModificationTime(tree / "dest/a.txt", kNew);
    }
    ScriptedDisk disk;
    disk.flush_error = c.flush_error;
    UpdateCore::Options options;
    options.flush = true;
    UpdateCore core(tree / "src", tree / "dest", disk, options);
    FactLog log;
    core.Run(log);
    std::vector<std::string> tail = {"file 0 a.txt"};
    if (c.copies) {
      tail.insert(tail.end(), {"bytes 0 1/1", "new a.txt copied 1", "flush", "flushed " + std::to_string(c.flush_error),
                               "end 1 finished, 0 failed, 0 unread, 1 copied (1 bytes)"});
    } else {
      tail.insert(tail.end(), {"not-newer a.txt left 1", "end 1 finished, 0 failed, 0 unread, 0 copied (0 bytes)"});
    }
    EXPECT_EQ(std::vector<std::string>(log.lines.begin() + 1, log.lines.end()), tail);
    EXPECT_EQ(disk.flushes, c.copies ? 1 : 0);
    EXPECT_EQ(core.Totals().flush_error, c.flush_error);
    EXPECT_EQ(core.Totals().errors(), c.flush_error != 0 ? 1u : 0u);
  }
}

// ---- a failure of the destination as a whole ------------------------------------------

// A full destination: the file that meets it is told with its failure, no
// file after it is tried, the files left are told in one fact, and what
// was copied before stays and is flushed.
TEST(UpdateFacts, AFailureOfTheDestinationAsAWholeEndsThePassAndTellsTheFilesNotTried) {
  TempFolder tree;
  for (int i = 0; i < 30; ++i) {
    WriteFile(tree / ((i < 20 ? "src/f" : "src/m/f") + std::to_string(1000 + i)), std::string(i + 1, 'x'));
  }
  const int full = fs::test::kWriteFailureCodes[0];
  const std::string code = std::to_string(full);
  test::GivingWayDisk disk(fs::Default(), tree / "dest", "f1012", full, /*gone=*/false);
  UpdateCore::Options options;
  options.flush = true;
  UpdateCore core(tree / "src", tree / "dest", disk, options);
  core.PassThreads = 1;
  FactLog log;
  core.Run(log);

  const std::vector<std::string> expected_tail = {
      "new f1011 copied 12",
      "file 12 f1012",
      "new f1012 failed " + code + " 13 ends",
      "not-tried 17 " + code,
      "flush",
      "flushed 0",
      "end 13 finished, 1 failed, 0 unread, 12 copied (78 bytes)"};
  ASSERT_GE(log.lines.size(), expected_tail.size());
  EXPECT_EQ(std::vector<std::string>(log.lines.end() - static_cast<std::ptrdiff_t>(expected_tail.size()),
                                     log.lines.end()),
            expected_tail);
  ASSERT_TRUE(log.totals);
  EXPECT_EQ(log.totals->ended_by, full);
  EXPECT_EQ(log.totals->not_tried, 17u);
  EXPECT_EQ(log.totals->errors(), 2u) << "the file's line and the one of the files not tried";
  EXPECT_EQ(TreeOf(tree / "dest").size(), 12u);
}

// The pass goes on past the failure of one file, whatever its code says of
// a destination that is still there: refused by it, or a source that could
// not be read with the code a device gone gives.
TEST(UpdateFacts, AFailureOfOneFileIsNoEndOfThePass) {
  std::vector<int> codes(std::begin(fs::test::kOneFileCodes), std::end(fs::test::kOneFileCodes));
  codes.insert(codes.end(), std::begin(fs::test::kDeviceGoneCodes), std::end(fs::test::kDeviceGoneCodes));
  for (const int code : codes) {
    SCOPED_TRACE(code);
    TempFolder tree;
    for (int i = 0; i < 4; ++i) WriteFile(tree / ("src/f" + std::to_string(i)), "x");
    test::GivingWayDisk disk(fs::Default(), tree / "dest", "", code, /*gone=*/false);
    disk.source_failures = {"f1", "f2"};
    UpdateCore core(tree / "src", tree / "dest", disk);
    core.PassThreads = 1;
    FactLog log;
    core.Run(log);
    EXPECT_EQ(log.Lines("not-tried"), std::vector<std::string>{});
    ASSERT_TRUE(log.totals);
    EXPECT_EQ(log.totals->finished, 4u);
    EXPECT_EQ(log.totals->failed, 2u);
    EXPECT_EQ(log.totals->ended_by, 0);
    EXPECT_EQ(TreeOf(tree / "dest"), (std::vector<std::string>{"f0", "f3"}));
  }
}

// ---- on several threads ------------------------------------------------------------

// 180 files in three folders, a few of them failing, a large one among them.
void BuildBusyTree(const TempFolder& tree) {
  for (int i = 0; i < 180; ++i) {
    const std::string folder = i < 60 ? "src/" : i < 120 ? "src/m/" : "src/m/n/";
    WriteFile(tree / (folder + "f" + std::to_string(1000 + i)), fs::test::Pattern(50 + i * 7, i));
  }
  fs::test::WriteLargeFile(tree / "src/m/f1090-large", 20u << 20);
}

std::vector<std::string> BusyRun(const TempFolder& tree, const std::string& dest, int threads, PassTotals& totals) {
  ScriptedDisk disk;
  // One file's failures each: the pass goes on past them.
  disk.copy_failures = {{"f1007", 27}, {"f1064", 5}, {"f1179", 13}};
  UpdateCore core(tree / "src", tree / dest, disk);
  core.PassThreads = threads;
  FactLog log;
  core.Run(log);
  EXPECT_EQ(log.off_thread, 0) << threads << " threads";
  totals = core.Totals();
  return log.lines;
}

TEST(UpdateFactsThreading, AreThoseOfThePassThatHandlesEveryFileInTurn) {
  TempFolder tree;
  BuildBusyTree(tree);
  PassTotals in_turn_totals;
  const std::vector<std::string> in_turn = BusyRun(tree, "in-turn", 1, in_turn_totals);
  EXPECT_EQ(in_turn_totals.finished, 181u);
  EXPECT_EQ(in_turn_totals.failed, 3u);
  EXPECT_EQ(in_turn_totals.copied, 178u);
  // The large file's bytes, as its copy goes, at its turn.
  const auto large = std::find(in_turn.begin(), in_turn.end(), "file 91 " + Native("m/f1090-large"));
  ASSERT_NE(large, in_turn.end());
  EXPECT_GT(std::count_if(large, large + 10, [](const std::string& line) { return line.starts_with("bytes 91 "); }),
            1);
  for (const int threads : {2, 8}) {
    PassTotals totals;
    EXPECT_EQ(BusyRun(tree, "parallel-" + std::to_string(threads), threads, totals), in_turn) << threads;
    EXPECT_EQ(totals.copied, in_turn_totals.copied);
    EXPECT_EQ(totals.copied_bytes, in_turn_totals.copied_bytes);
  }
}

// Stops the core from the start of one file; counts the copies that succeed.
class StoppingLog final : public FactLog {
 public:
  StoppingLog(UpdateCore& core, std::size_t stop_at) : core_(core), stop_at_(stop_at) {}
  void FileStarted(const FileFact& file) override {
    FactLog::FileStarted(file);
    if (file.index == stop_at_) core_.Stop();
  }

 private:
  UpdateCore& core_;
  const std::size_t stop_at_;
};

TEST(UpdateFactsThreading, AfterAStopTheTotalsCountEveryCopyInTheDestination) {
  TempFolder tree;
  BuildBusyTree(tree);
  for (const int threads : {1, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const std::string dest = tree / ("dest-" + std::to_string(threads));
    UpdateCore core(tree / "src", dest, fs::Default());
    core.PassThreads = threads;
    StoppingLog log(core, 30);
    core.Run(log);
    // The file at the stop is told (abandoned, unless a worker had copied
    // it already); nothing after it is.
    ASSERT_EQ(log.finished.size(), 31u);
    const FactLog::File& last = log.finished.back();
    EXPECT_TRUE(last.error == fs::kCancelledCode || (threads > 1 && last.copied)) << last.error;
    ASSERT_TRUE(log.totals);
    EXPECT_EQ(log.totals->finished, 31u);
    EXPECT_EQ(log.totals->failed, last.error == 0 ? 0u : 1u);
    // Copied ahead by the workers and not told, yet there: they count.
    const std::size_t there = TreeOf(dest).size();
    EXPECT_EQ(log.totals->copied, there);
    if (threads == 1) {
      EXPECT_EQ(there, 30u);
    }
    std::uint64_t bytes = 0;
    for (const std::string& file : TreeOf(dest)) bytes += ContentOf(dest + fs::kSeparator + file).size();
    EXPECT_EQ(log.totals->copied_bytes, bytes);
  }
}

// Prepares "PATH -> PATH" for each file and notes on which thread each
// numbered thread of the pass prepared and ended.
class NotingPreparer final : public FilePreparer {
 public:
  void Begin(int count) override {
    threads = count;
    seen.resize(static_cast<std::size_t>(count));
  }
  void Prepare(const std::string& source, const std::string& destination, std::string& prepared,
               int thread) override {
    prepared = source + " -> " + destination;
    std::lock_guard lock(mutex);
    Note(thread).prepared = true;
  }
  void End(int thread) override {
    std::lock_guard lock(mutex);
    Note(thread).ended = true;
    if (thread == 0) {
      zero_ended_last = std::all_of(seen.begin() + 1, seen.end(), [](const Seen& s) { return s.ended; });
    }
  }

  struct Seen {
    std::set<std::thread::id> on;
    bool prepared = false;
    bool ended = false;
  };
  int threads = 0;
  std::mutex mutex;
  std::vector<Seen> seen;
  bool zero_ended_last = false;
  int out_of_range = 0;

 private:
  Seen& Note(int thread) {
    if (thread < 0 || thread >= threads) {
      ++out_of_range;
      thread = 0;
    }
    Seen& s = seen[static_cast<std::size_t>(thread)];
    s.on.insert(std::this_thread::get_id());
    return s;
  }
};

// Notes whether the preparer's thread 0 had ended when the run's end came.
class EndWatchingLog final : public FactLog {
 public:
  explicit EndWatchingLog(NotingPreparer& preparer) : preparer_(preparer) {}
  void RunFinished(const PassTotals& totals) override {
    FactLog::RunFinished(totals);
    std::lock_guard lock(preparer_.mutex);
    ended_before_end = !preparer_.seen.empty() && preparer_.seen[0].ended;
  }
  bool ended_before_end = false;

 private:
  NotingPreparer& preparer_;
};

TEST(UpdateFactsThreading, APreparerMakesEachFilesPartOnThePassThreadsBeforeItsTurn) {
  TempFolder tree;
  BuildBusyTree(tree);
  for (const int threads : {1, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    UpdateCore core(tree / "src", tree / ("dest-" + std::to_string(threads)), fs::Default());
    core.PassThreads = threads;
    NotingPreparer preparer;
    EndWatchingLog log(preparer);
    core.Run(log, &preparer);

    EXPECT_EQ(preparer.threads, threads == 1 ? 1 : threads + 1);
    EXPECT_EQ(preparer.out_of_range, 0);
    ASSERT_EQ(log.started.size(), 181u);
    for (const FactLog::File& file : log.started) {
      EXPECT_EQ(file.prepared, file.source + " -> " + file.destination) << file.index;
    }
    // Each numbered thread is one thread, whatever it prepared is let go
    // there, and every one ends.
    for (std::size_t t = 0; t < preparer.seen.size(); ++t) {
      EXPECT_EQ(preparer.seen[t].on.size(), 1u) << "thread " << t;
      EXPECT_TRUE(preparer.seen[t].ended) << "thread " << t;
    }
    EXPECT_TRUE(preparer.zero_ended_last);
    EXPECT_TRUE(log.ended_before_end);
  }
}

// On eight threads the workers have copied files ahead of the one that
// meets the full destination: they stay and count, and the files not tried
// are the rest. The disk is full from the copy of m/f1100 on, whichever
// thread makes it: the first file told to meet it may come before it in
// walk order.
TEST(UpdateFactsThreading, AfterAFailureOfTheDestinationAsAWholeTheCopiesAheadStayAndCount) {
  TempFolder tree;
  BuildBusyTree(tree);
  const int full = fs::test::kWriteFailureCodes[0];
  test::GivingWayDisk disk(fs::Default(), tree / "dest", "f1100", full, /*gone=*/false);
  UpdateCore core(tree / "src", tree / "dest", disk);
  core.PassThreads = 8;
  FactLog log;
  core.Run(log);

  ASSERT_TRUE(disk.GaveWay());
  ASSERT_FALSE(log.finished.empty());
  const FactLog::File& last = log.finished.back();
  EXPECT_EQ(last.error, full);
  EXPECT_TRUE(last.destination_wide);
  std::size_t told_copied = 0;
  for (const FactLog::File& file : log.finished) {
    EXPECT_EQ(file.destination_wide, &file == &last) << file.relative;
    if (file.copied) ++told_copied;
  }
  const std::vector<std::string> there = TreeOf(tree / "dest");
  ASSERT_TRUE(log.totals);
  EXPECT_EQ(log.totals->copied, there.size());
  const std::uint64_t untold = there.size() - told_copied;
  EXPECT_EQ(log.Lines("not-tried"),
            (std::vector<std::string>{"not-tried " + std::to_string(181 - log.finished.size() - untold) + " " +
                                      std::to_string(full)}));
  for (const std::string& file : there) {
    EXPECT_EQ(ContentOf(tree / ("dest/" + file)), ContentOf(tree / ("src/" + file))) << file;
  }
}

// A disk of either kind, as the backend tells it (OnLocalDisk), over the
// real one.
class KindDisk final : public fs::FileSystemWrapper {
 public:
  explicit KindDisk(bool local) : FileSystemWrapper(fs::Default()), local_(local) {}
  bool OnLocalDisk(const fs::Folder&) override { return local_; }

 private:
  const bool local_;
};

TEST(UpdateCoreWorkers, TheirCountFitsTheDestinationsKind) {
  TempFolder tree;
  for (int i = 0; i < 3; ++i) WriteFile(tree / ("src/f" + std::to_string(i)), "x");
  // The threads the preparer is told of: the workers and the pass's own,
  // or the pass's alone when it handles every file in turn.
  const struct {
    const char* story;
    bool local;
    std::int32_t asked;
    int threads;
  } cases[] = {
      {"local disk: 8 whatever the processors (they wait on the disk)", true, 0, 9},
      {"network share: 32 whatever the machine", false, 0, 33},
      {"asked for: as asked on a share", false, 4, 5},
      {"asked for one: in turn on a share", false, 1, 1},
      {"asked for too many: at most 64", true, 100, 65},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.story);
    KindDisk disk(c.local);
    const std::string dest = tree / ("dest-" + std::to_string(run++));
    UpdateCore core(tree / "src", dest, disk);
    core.PassThreads = c.asked;
    NotingPreparer preparer;
    FactLog log;
    core.Run(log, &preparer);
    EXPECT_EQ(preparer.threads, c.threads);
    EXPECT_EQ(TreeOf(dest).size(), 3u);
  }
}

// Counts the looks at names below the destination root and, at the copy of
// `appears` (a path), puts a file there first, as someone else might.
class LookCountingDisk final : public fs::FileSystemWrapper {
 public:
  LookCountingDisk(std::string dest, std::string appears)
      : FileSystemWrapper(fs::Default()), dest_(std::move(dest) + fs::kSeparator), appears_(std::move(appears)) {}
  std::atomic<int> looks{0};

 protected:
  fs::Look ForwardInfo(const fs::Place& place) override {
    if (place.path().starts_with(dest_)) looks.fetch_add(1);
    return FileSystemWrapper::ForwardInfo(place);
  }
  int ForwardCopy(const fs::CopyRequest& copy) override {
    if (copy.destination().path() == appears_) WriteFile(appears_, "theirs");
    return FileSystemWrapper::ForwardCopy(copy);
  }

 private:
  const std::string dest_, appears_;
};

TEST(UpdateCoreNewFolders, FilesOfAFolderThePassMadeAreCopiedWithoutALookAndNothingThereIsReplaced) {
  TempFolder tree;
  WriteFile(tree / "src/r1", "root file");
  for (int i = 1; i <= 6; ++i) WriteFile(tree / ("src/a/f" + std::to_string(i)), "file " + std::to_string(i));
  for (const int threads : {1, 8}) {
    for (const bool made : {true, false}) {
      SCOPED_TRACE(std::to_string(threads) + (made ? " threads, a new destination" : " threads, folders there"));
      const std::string dest = tree / ("dest-" + std::to_string(threads) + (made ? "-new" : "-there"));
      if (!made) fs::test::MakeFolders(dest + fs::kSeparator + "a");
      const std::string appears = dest + fs::kSeparator + Native("a/f3");
      LookCountingDisk disk(dest, appears);
      UpdateCore core(tree / "src", dest, disk);
      core.PassThreads = threads;
      FactLog log;
      core.Run(log);
      ASSERT_EQ(log.finished.size(), 7u);
      // In folders the pass made nothing is looked at; in folders that were
      // there each file is.
      EXPECT_EQ(disk.looks.load(), made ? 0 : 7);
      for (const FactLog::File& file : log.finished) {
        const bool appeared = file.destination == appears;
        EXPECT_EQ(file.error, appeared && made ? fs::kExistsCode : 0) << file.destination;
        if (!appeared) {
          EXPECT_EQ(ContentOf(file.destination), ContentOf(file.source));
        }
      }
      // What appeared in a folder the pass made stays; elsewhere a name
      // that appears after the look is replaced by a complete copy, as ever.
      EXPECT_EQ(ContentOf(appears), made ? "theirs" : "file 3");
      EXPECT_EQ(TreeOf(dest).size(), 7u) << "a stray file is left";
    }
  }
}

// Folders are made on the way to a deeper one: in name order, depth first,
// a/b/c/f1 comes before a/b/g1 and a/h1, so a/ and a/b/ are made for a file
// below them. Every folder the pass made, on the way or not, and the root
// the core made, is one whose files are copied without a look, and a name
// that appears in one of them meanwhile stays.
TEST(UpdateCoreNewFolders, FoldersMadeOnTheWayCountAsMadeToo) {
  TempFolder tree;
  const std::vector<std::string> files{"a/b/c/f1", "a/b/c/f2", "a/b/g1", "a/h1", "a/h2", "r1", "z/y/x/w1", "z/y/v1"};
  for (const std::string& file : files) WriteFile(tree / ("src/" + file), "of " + file);
  for (const int threads : {1, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const std::string dest = tree / ("dest-" + std::to_string(threads));
    const std::string appears = dest + fs::kSeparator + Native("a/h1");
    LookCountingDisk disk(dest, appears);
    UpdateCore core(tree / "src", dest, disk);
    core.PassThreads = threads;
    FactLog log;
    core.Run(log);
    ASSERT_EQ(log.finished.size(), files.size());
    // None is looked at, on several threads too: a thread that finds a
    // folder another is making waits to learn that the pass made it.
    EXPECT_EQ(disk.looks.load(), 0);
    for (const FactLog::File& file : log.finished) {
      const bool appeared = file.destination == appears;
      EXPECT_EQ(file.error, appeared ? fs::kExistsCode : 0) << file.destination;
      if (!appeared) {
        EXPECT_EQ(ContentOf(file.destination), ContentOf(file.source));
      }
    }
    EXPECT_EQ(ContentOf(appears), "theirs");
    EXPECT_EQ(TreeOf(dest).size(), files.size()) << "a stray file is left";
  }
}

}  // namespace
}  // namespace replivo
