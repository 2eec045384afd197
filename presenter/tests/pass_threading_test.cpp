// The pass on several threads: files are looked at and copied ahead, yet the
// events and the destination are exactly those of the pass that handles
// every file in turn, all events on the pass's thread; a stop at any point
// leaves only complete files behind and ends as a stop always does; and on
// a case-insensitive destination the first spelling of a name stays however
// the threads race. All on the in-memory file system, so that it runs alike
// on every platform.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/pass_plan.h"
#include "presenter/replivo.h"
#include "presenter/tests/event_log.h"
#include "presenter/tests/held_copy_disk.h"
#include "engine/tests/scripted_disk.h"
#include "platform/fs/file_system_wrapper.h"
#include "platform/fs/testing/memory_file_system.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo {
namespace {

using namespace std::chrono_literals;
using fs::test::MemoryFileSystem;
using fs::test::Native;
using fs::test::Pattern;
using Verb = MemoryFileSystem::Verb;

constexpr std::size_t kChunk = MemoryFileSystem::kDefaultChunk;

fs::FileTime At(int year, int month, int day) { return fs::FileTime{fs::test::UtcTime(year, month, day), 0}; }

// Whether the file `path` and the file `other` hold the same bytes and time.
void ExpectSameFile(const MemoryFileSystem& disk, const std::string& path, const std::string& other) {
  EXPECT_EQ(disk.ContentOf(path), disk.ContentOf(other)) << path;
  const std::optional<fs::FileTime> time = disk.TimeOf(path), other_time = disk.TimeOf(other);
  ASSERT_TRUE(time && other_time) << path;
  EXPECT_EQ(time->seconds, other_time->seconds) << path;
  EXPECT_EQ(time->nanoseconds, other_time->nanoseconds) << path;
}

// Every event as a line, and how many fired off the pass's thread.
struct Recorder {
  void Bind(TReplivo& engine) {
    engine.OnStart.Bind([this] { Add("start"); });
    engine.OnEnd.Bind([this] { Add("end"); });
    engine.OnProgress.Bind([this](std::int32_t value) { Add("progress " + std::to_string(value)); });
    engine.OnCopyProgress.Bind([this](std::int32_t value) { Add("file-progress " + std::to_string(value)); });
    engine.OnFileNames.Bind([this](const std::string& text) { Add("file-names " + text); });
    engine.OnError.Bind([this](const std::string& text) { Add("error " + text); });
    engine.OnCopied.Bind([this](const std::string& source, bool replaced, std::int64_t size) {
      Add("copied " + source + (replaced ? " replaced " : " new ") + std::to_string(size));
    });
  }
  void Add(std::string line) {
    std::lock_guard lock(mutex);
    if (std::this_thread::get_id() != pass_thread) ++off_thread;
    lines.push_back(std::move(line));
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex);
    return lines;
  }

  std::thread::id pass_thread = std::this_thread::get_id();
  std::mutex mutex;
  std::vector<std::string> lines;
  int off_thread = 0;
};

std::string Name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "f%03d", i);
  return name;
}

// ---- the same stream and tree on any number of threads --------------------------

struct TreeCase {
  const char* what;
  // Makes the source (once) and the destination's state before the run.
  std::function<void(MemoryFileSystem&)> make_source;
  std::function<void(MemoryFileSystem&, const std::string& dest)> make_destination;
  std::function<void(MemoryFileSystem&, const std::string& dest)> break_disk;
};

void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.what; }

void SmallFiles(MemoryFileSystem& disk) {
  for (int i = 0; i < 150; ++i) {
    const std::string folder = i < 50 ? "/src/" : i < 100 ? "/src/a/" : "/src/a/b/";
    disk.AddFile(Native(folder + Name(i)), i % 10 == 0 ? std::string() : Pattern(100 + i * 37, i), At(2022, 3, 4));
  }
}

const std::vector<TreeCase>& TreeCases() {
  static const std::vector<TreeCase> cases = {
      {"small", SmallFiles, [](MemoryFileSystem&, const std::string&) {}, nullptr},
      // Every case the pass tells apart: new files in nested folders, a
      // large file among small ones, older and up-to-date copies, a folder
      // in the way and a source whose copy fails at once (a named pipe's
      // does on POSIX).
      {"mixed",
       [](MemoryFileSystem& disk) {
         SmallFiles(disk);
         disk.AddFile(Native("/src/a/large.bin"), Pattern(3 * kChunk, 9));
         disk.AddFile(Native("/src/a/older.txt"), "newer", At(2022, 3, 4));
         disk.AddFile(Native("/src/a/current.txt"), "current", At(2022, 3, 4));
         disk.AddFile(Native("/src/a/in-the-way"), "file");
         disk.AddFile(Native("/src/a/b/pipe"), "");
         disk.Fail(Verb::kCopyFile, Native("/src/a/b/pipe"), EINVAL);
       },
       [](MemoryFileSystem& disk, const std::string& dest) {
         disk.AddFile(Native("/" + dest + "/a/older.txt"), "old", At(2021, 3, 4));
         disk.AddFile(Native("/" + dest + "/a/current.txt"), "kept", At(2022, 3, 4));
         disk.AddFolder(Native("/" + dest + "/a/in-the-way"));
       },
       nullptr},
      // Copies that fail, a failed update of an older copy, and a folder
      // that cannot be made, whose files all fail with its error.
      {"failing",
       [](MemoryFileSystem& disk) {
         SmallFiles(disk);
         for (int i = 0; i < 5; ++i) disk.AddFile(Native("/src/a/blocked/" + Name(i)), "b");
         disk.AddFile(Native("/src/a/older.txt"), "newer", At(2022, 3, 4));
         for (const auto& [source, code] : std::vector<std::pair<std::string, int>>{
                  {"/src/" + Name(7), EFBIG}, {"/src/a/" + Name(64), EIO}, {"/src/a/b/" + Name(149), EACCES},
                  {"/src/a/older.txt", EIO}}) {
           disk.Fail(Verb::kCopyFile, Native(source), code);
         }
       },
       [](MemoryFileSystem& disk, const std::string& dest) {
         disk.AddFile(Native("/" + dest + "/a/older.txt"), "old", At(2021, 3, 4));
       },
       [](MemoryFileSystem& disk, const std::string& dest) {
         disk.Fail(Verb::kMakeFolder, Native("/" + dest + "/a/blocked"), EACCES);
       }},
      // A file of three chunks between small ones: its live progress comes
      // at its turn, in order, whoever copies it.
      {"large_between_small",
       [](MemoryFileSystem& disk) {
         for (int i = 0; i < 40; ++i) disk.AddFile(Native("/src/" + Name(i)), Pattern(3000 + i, i));
         disk.AddFile(Native("/src/f020-large"), Pattern(3 * kChunk, 20));
       },
       [](MemoryFileSystem&, const std::string&) {}, nullptr},
  };
  return cases;
}

std::vector<std::string> RunPass(MemoryFileSystem& disk, const TreeCase& c, const std::string& dest, int threads) {
  c.make_destination(disk, dest);
  if (c.break_disk) c.break_disk(disk, dest);
  Recorder recorder;
  {
    TReplivo engine(Native("/src"), Native("/" + dest), disk);
    recorder.Bind(engine);
    engine.NameWidth = 100000;  // full paths in the from/to text
    engine.PassThreads = threads;
    engine.Run();
    engine.OnError.Clear();
  }
  EXPECT_EQ(recorder.off_thread, 0) << threads << " threads";
  std::vector<std::string> lines = recorder.lines;
  // The destination's name is the only difference two runs may show.
  const std::string spelled = Native("/" + dest + "/");
  for (std::string& line : lines) {
    for (std::size_t at = line.find(spelled); at != std::string::npos; at = line.find(spelled, at)) {
      line.replace(at, spelled.size(), Native("/DEST/"));
    }
  }
  return lines;
}

class PassThreading : public ::testing::TestWithParam<std::tuple<TreeCase, int>> {};

TEST_P(PassThreading, FiresTheEventsAndMakesTheTreeOfThePassThatDoesEveryFileInTurn) {
  const auto& [c, threads] = GetParam();
  MemoryFileSystem disk;
  c.make_source(disk);
  const std::vector<std::string> in_turn = RunPass(disk, c, "in-turn", 1);
  const std::vector<std::string> parallel = RunPass(disk, c, "parallel", threads);

  EXPECT_EQ(parallel, in_turn);
  EXPECT_GT(std::count_if(parallel.begin(), parallel.end(),
                          [](const std::string& line) { return line.starts_with("copied "); }),
            30);
  EXPECT_EQ(disk.TreeOf(Native("/parallel"), true), disk.TreeOf(Native("/in-turn"), true));
  for (const std::string& file : disk.TreeOf(Native("/parallel"))) {
    ExpectSameFile(disk, Native("/parallel/" + file), Native("/in-turn/" + file));
  }
}

INSTANTIATE_TEST_SUITE_P(Trees, PassThreading,
                         ::testing::Combine(::testing::ValuesIn(TreeCases()), ::testing::Values(1, 2, 8)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).what) + "_" +
                                  std::to_string(std::get<1>(info.param)) + "_threads";
                         });

// ---- a stop at any point ------------------------------------------------------------

struct StopCase {
  const char* what;
  int stop_at_file;  // stopped from the from/to text of this file; -1: while the large file is held
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.what; }

class PassStopThreading : public ::testing::TestWithParam<std::tuple<StopCase, int>> {};

TEST_P(PassStopThreading, LeavesOnlyCompleteFilesReportsNothingPastItsFileAndEndsAsAlways) {
  const auto& [c, threads] = GetParam();
  MemoryFileSystem memory;
  for (int i = 0; i < 90; ++i) {
    memory.AddFile(Native((i < 45 ? "/src/" : "/src/sub/") + Name(i)), Pattern(2000 + i, i));
  }
  const std::string large = Native("/src/f004-large");
  memory.AddFile(large, Pattern(4 * kChunk, 4));

  // The large file's copy is held until the engine is stopped.
  test::HeldCopyDisk disk(memory, c.stop_at_file < 0 ? large : std::string());
  TReplivo engine(Native("/src"), Native("/dest"), disk);
  disk.engine = &engine;
  engine.NameWidth = 100000;
  engine.PassThreads = threads;
  Recorder log;
  log.Bind(engine);
  std::thread stopper;
  const std::string at =
      Native((c.stop_at_file < 45 ? "/src/" : "/src/sub/") + Name(std::max(c.stop_at_file, 0))) + "\r\n";
  if (c.stop_at_file >= 0) {
    engine.OnFileNames.Bind([&](const std::string& text) {
      log.Add("file-names " + text);
      if (text.find(at) != std::string::npos) engine.Stop();
    });
  } else {
    stopper = std::thread([&] {
      const auto deadline = std::chrono::steady_clock::now() + 30s;
      while (!disk.holding && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
      engine.Stop();
    });
  }
  engine.Run();
  if (stopper.joinable()) stopper.join();
  engine.OnError.Clear();

  const std::vector<std::string> lines = log.Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"end", "file-names ", "progress 0"}));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "end"), 2);

  // What the events said of each file.
  std::set<std::string> turned, failed, copied;
  for (const std::string& line : lines) {
    if (line.starts_with("file-names From - ")) {
      turned.insert(line.substr(18, line.find("\r\n") - 18));
    } else if (line.starts_with("error Error code number: ")) {
      failed.insert(line.substr(line.find("  ") + 2));
    } else if (line.starts_with("copied ")) {
      copied.insert(line.substr(7, line.find(' ', 7) - 7));
    }
  }
  if (c.stop_at_file >= 0) {
    const std::string last = Native((c.stop_at_file < 45 ? "/src/" : "/src/sub/") + Name(c.stop_at_file));
    EXPECT_EQ(turned.count(last), 1u);
    EXPECT_EQ(turned.size(), static_cast<std::size_t>(c.stop_at_file + (c.stop_at_file > 4 ? 2 : 1)));
  } else {
    // Abandoned: said so when the pass had come to it, else not reported.
    EXPECT_TRUE(failed.empty() || failed == std::set<std::string>{large});
    EXPECT_EQ(failed.empty(), turned.count(large) == 0);
    EXPECT_FALSE(memory.Exists(Native("/dest/f004-large")));
  }

  // Whatever stands in the destination is complete: every file reported as
  // copied, none reported as failed, and fewer than a window of files
  // copied ahead and not reported.
  std::size_t ahead = 0;
  for (const std::string& file : memory.TreeOf(Native("/dest"))) {
    const std::string source = Native("/src/" + file);
    ASSERT_TRUE(memory.Exists(source)) << "a stray file: " << file;
    ExpectSameFile(memory, Native("/dest/" + file), source);
    EXPECT_EQ(failed.count(source), 0u) << file;
    if (turned.count(source) == 0) ++ahead;
  }
  for (const std::string& source : copied) {
    EXPECT_TRUE(memory.Exists(Native("/dest/") + source.substr(5))) << source;
  }
  EXPECT_LT(ahead, PassPlan::kWindow);
  if (threads == 1) {
    EXPECT_EQ(ahead, 0u);
  }
  EXPECT_EQ(log.off_thread, c.stop_at_file >= 0 ? 0 : 1) << "only a stop's own end fires elsewhere";
}

INSTANTIATE_TEST_SUITE_P(Points, PassStopThreading,
                         ::testing::Combine(::testing::Values(StopCase{"first_file", 0}, StopCase{"third_file", 2},
                                                              StopCase{"after_the_large_file", 5},
                                                              StopCase{"between_small_files", 30},
                                                              StopCase{"in_the_second_folder", 70},
                                                              StopCase{"during_the_large_copy", -1}),
                                            ::testing::Values(1, 2, 8)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).what) + "_" +
                                  std::to_string(std::get<1>(info.param)) + "_threads";
                         });

// ---- a case-insensitive destination ----------------------------------------------------------

// Spellings of one name in walk (byte) order, with a name of its own between
// them, in the root and in a sub-folder; and many names of three spellings
// each, in one folder of several runs, so that the spellings of one name
// fall to different threads.
void MakeSpellings(MemoryFileSystem& disk) {
  disk.AddFile(Native("/src/REPORT.DOC"), "first");
  disk.AddFile(Native("/src/Report.doc"), "second");
  disk.AddFile(Native("/src/other.txt"), "other");
  disk.AddFile(Native("/src/report.doc"), "third");
  disk.AddFile(Native("/src/sub/ÄRGER.txt"), "first");
  disk.AddFile(Native("/src/sub/Ärger.txt"), "second");
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i);
    disk.AddFile(Native("/src/many/N" + n + ".TXT"), "first " + n);
    disk.AddFile(Native("/src/many/n" + n + ".Txt"), "second " + n);
    disk.AddFile(Native("/src/many/n" + n + ".txt"), "third " + n);
  }
}

std::vector<std::string> RunOn(fs::FileSystem& disk, int threads) {
  test::EventLog log;
  {
    TReplivo engine(Native("/src"), Native("/dest"), disk);
    engine.PassThreads = threads;
    log.Bind(engine);
    engine.Run();
    engine.OnError.Clear();
  }
  return log.Lines("error");
}

class CaseInsensitiveThreading : public ::testing::TestWithParam<int> {};

TEST_P(CaseInsensitiveThreading, ThroughAFoldingDoubleTheFirstSpellingStaysHoweverTheThreadsRace) {
  MemoryFileSystem memory;
  MakeSpellings(memory);
  test::FoldingDisk disk(Native("/dest"), memory);
  const std::vector<std::string> errors = RunOn(disk, GetParam());

  const std::string code = "error Error code number: " + std::to_string(fs::kExistsCode) + "  ";
  std::vector<std::string> collisions = {Native("/src/Report.doc"), Native("/src/report.doc"),
                                         Native("/src/sub/Ärger.txt")};
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i);
    collisions.push_back(Native("/src/many/n" + n + ".Txt"));
    collisions.push_back(Native("/src/many/n" + n + ".txt"));
  }
  ASSERT_EQ(errors.size(), collisions.size());
  for (const std::string& source : collisions) {
    EXPECT_EQ(std::count(errors.begin(), errors.end(), code + source), 1) << source;
  }
  EXPECT_EQ(memory.TreeOf(Native("/dest")).size(), 203u) << "one file a name";
  EXPECT_EQ(memory.ContentOf(Native("/dest/REPORT.DOC")), "first");
  EXPECT_EQ(memory.ContentOf(Native("/dest/sub/ÄRGER.txt")), "first");
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(memory.ContentOf(Native("/dest/many/N" + n + ".TXT")), "first " + n);
  }
}

TEST_P(CaseInsensitiveThreading, ACaseSensitiveDestinationTakesEverySpelling) {
  MemoryFileSystem disk;
  MakeSpellings(disk);
  EXPECT_TRUE(RunOn(disk, GetParam()).empty());
  EXPECT_EQ(disk.TreeOf(Native("/dest")), disk.TreeOf(Native("/src")));
  EXPECT_EQ(disk.ContentOf(Native("/dest/report.doc")), "third");
}

INSTANTIATE_TEST_SUITE_P(Threads, CaseInsensitiveThreading, ::testing::Values(1, 2, 8),
                         [](const auto& info) { return std::to_string(info.param) + "_threads"; });

}  // namespace
}  // namespace replivo
