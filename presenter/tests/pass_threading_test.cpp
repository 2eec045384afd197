// The pass on several threads: files are looked at and copied ahead, yet the
// events and the destination are exactly those of the pass that handles
// every file in turn, all events on the pass's thread; and a stop at any
// point leaves only complete files behind and ends as a stop always does.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/pass_plan.h"
#include "presenter/replivo.h"
#include "engine/tests/scripted_disk.h"
#include "engine/tests/test_tree.h"

namespace replivo {
namespace {

using namespace std::chrono_literals;
using test::LocalTime;
using test::ReadFile;
using test::TempTree;
using test::TreeOf;
using test::WriteFile;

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
  std::function<void(const TempTree&)> make_source;
  std::function<void(const TempTree&, const std::string& dest)> make_destination;
  std::function<void(test::FailingDisk&, const TempTree&, const std::string& dest)> break_disk;
};

void SmallFiles(const TempTree& tree) {
  for (int i = 0; i < 150; ++i) {
    const std::string folder = i < 50 ? "src/" : i < 100 ? "src/a/" : "src/a/b/";
    WriteFile(tree / (folder + Name(i)), i % 10 == 0 ? std::string() : test::Pattern(100 + i * 37, i));
    test::SetMtime(tree / (folder + Name(i)), LocalTime(2022, 3, 4));
  }
}

const std::vector<TreeCase>& TreeCases() {
  static const std::vector<TreeCase> cases = {
      {"small", SmallFiles, [](const TempTree&, const std::string&) {}, nullptr},
      // Every case the pass tells apart: new files in nested folders, a
      // large file among small ones, older and up-to-date copies, a folder
      // in the way and a named pipe (whose copy fails).
      {"mixed",
       [](const TempTree& tree) {
         SmallFiles(tree);
         WriteFile(tree / "src/a/large.bin", test::Pattern(3u << 20, 9));
         WriteFile(tree / "src/a/older.txt", "newer");
         test::SetMtime(tree / "src/a/older.txt", LocalTime(2022, 3, 4));
         WriteFile(tree / "src/a/current.txt", "current");
         test::SetMtime(tree / "src/a/current.txt", LocalTime(2022, 3, 4));
         WriteFile(tree / "src/a/in-the-way", "file");
         ASSERT_EQ(::mkfifo((tree / "src/a/b/pipe").c_str(), 0644), 0);
       },
       [](const TempTree& tree, const std::string& dest) {
         WriteFile(tree / (dest + "/a/older.txt"), "old");
         test::SetMtime(tree / (dest + "/a/older.txt"), LocalTime(2021, 3, 4));
         WriteFile(tree / (dest + "/a/current.txt"), "kept");
         test::SetMtime(tree / (dest + "/a/current.txt"), LocalTime(2022, 3, 4));
         test::MakeFolders(tree / (dest + "/a/in-the-way"));
       },
       nullptr},
      // Copies that fail, a failed update of an older copy, and a folder
      // that cannot be made, whose files all fail with its error.
      {"failing",
       [](const TempTree& tree) {
         SmallFiles(tree);
         for (int i = 0; i < 5; ++i) WriteFile(tree / ("src/a/blocked/" + Name(i)), "b");
         WriteFile(tree / "src/a/older.txt", "newer");
         test::SetMtime(tree / "src/a/older.txt", LocalTime(2022, 3, 4));
       },
       [](const TempTree& tree, const std::string& dest) {
         WriteFile(tree / (dest + "/a/older.txt"), "old");
         test::SetMtime(tree / (dest + "/a/older.txt"), LocalTime(2021, 3, 4));
       },
       [](test::FailingDisk& disk, const TempTree& tree, const std::string& dest) {
         disk.copy_failures = {{Name(7), ENOSPC}, {Name(64), EIO}, {Name(149), EROFS}, {"older.txt", EIO}};
         disk.folders_that_fail.insert(tree / (dest + "/a/blocked"));
       }},
      // A file of three chunks between small ones: its live progress comes
      // at its turn, in order, whoever copies it.
      {"large_between_small",
       [](const TempTree& tree) {
         for (int i = 0; i < 40; ++i) WriteFile(tree / ("src/" + Name(i)), test::Pattern(3000 + i, i));
         fs::test::WriteLargeFile(tree / "src/f020-large", 20u << 20);
       },
       [](const TempTree&, const std::string&) {}, nullptr},
  };
  return cases;
}

std::vector<std::string> RunPass(const TempTree& tree, const TreeCase& c, const std::string& dest, int threads) {
  c.make_destination(tree, dest);
  test::FailingDisk disk;
  if (c.break_disk) c.break_disk(disk, tree, dest);
  Recorder recorder;
  {
    TReplivo engine(tree / "src", tree / dest, disk);
    recorder.Bind(engine);
    engine.NameWidth = 100000;  // full paths in the from/to text
    engine.PassThreads = threads;
    engine.Run();
    engine.OnError.Clear();
  }
  EXPECT_EQ(recorder.off_thread, 0) << threads << " threads";
  std::vector<std::string> lines = recorder.lines;
  // The destination's name is the only difference two runs may show.
  const std::string spelled = "/" + dest + "/";
  for (std::string& line : lines) {
    for (std::size_t at = line.find(spelled); at != std::string::npos; at = line.find(spelled, at)) {
      line.replace(at, spelled.size(), "/DEST/");
    }
  }
  return lines;
}

class PassThreading : public ::testing::TestWithParam<std::tuple<TreeCase, int>> {};

TEST_P(PassThreading, FiresTheEventsAndMakesTheTreeOfThePassThatDoesEveryFileInTurn) {
  const auto& [c, threads] = GetParam();
  TempTree tree;
  c.make_source(tree);
  const std::vector<std::string> in_turn = RunPass(tree, c, "in-turn", 1);
  const std::vector<std::string> parallel = RunPass(tree, c, "parallel", threads);

  EXPECT_EQ(parallel, in_turn);
  EXPECT_GT(std::count_if(parallel.begin(), parallel.end(),
                          [](const std::string& line) { return line.starts_with("copied "); }),
            30);
  EXPECT_EQ(TreeOf(tree / "parallel", true), TreeOf(tree / "in-turn", true));
  for (const std::string& file : TreeOf(tree / "parallel")) {
    EXPECT_EQ(ReadFile(tree / ("parallel/" + file)), ReadFile(tree / ("in-turn/" + file))) << file;
    EXPECT_EQ(test::MtimeNs(tree / ("parallel/" + file)), test::MtimeNs(tree / ("in-turn/" + file))) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Trees, PassThreading,
                         ::testing::Combine(::testing::ValuesIn(TreeCases()), ::testing::Values(1, 2, 8)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).what) + "_" +
                                  std::to_string(std::get<1>(info.param)) + "_threads";
                         });

// ---- a stop at any point ------------------------------------------------------------

// The real copy, held after its first chunk for one chosen file until the
// engine is stopped; the copy then finds the cancel flag set.
class HoldingDisk final : public test::SortedDisk {
 public:
  explicit HoldingDisk(std::string held) : held_(std::move(held)) {}
  std::atomic<TReplivo*> engine{nullptr};
  std::atomic<bool> holding{false};

  int CopyFile(const std::string& source, const std::string& destination, const fs::CopyProgress& progress,
               const std::atomic<std::int32_t>* cancel) override {
    if (source != held_) return SortedDisk::CopyFile(source, destination, progress, cancel);
    bool held = false;
    const fs::CopyProgress holding_progress = [&](std::int64_t total, std::int64_t copied) {
      if (progress) progress(total, copied);
      if (held) return;
      held = true;
      holding = true;
      const auto deadline = std::chrono::steady_clock::now() + 30s;
      while (!engine.load()->Stopped.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
      }
    };
    return SortedDisk::CopyFile(source, destination, holding_progress, cancel);
  }

 private:
  const std::string held_;
};

struct StopCase {
  const char* what;
  int stop_at_file;  // stopped from the from/to text of this file; -1: while the large file is held
};

class PassStopThreading : public ::testing::TestWithParam<std::tuple<StopCase, int>> {};

TEST_P(PassStopThreading, LeavesOnlyCompleteFilesReportsNothingPastItsFileAndEndsAsAlways) {
  const auto& [c, threads] = GetParam();
  TempTree tree;
  for (int i = 0; i < 90; ++i) {
    WriteFile(tree / ((i < 45 ? "src/" : "src/sub/") + Name(i)), test::Pattern(2000 + i, i));
  }
  const std::string large = tree / "src/f004-large";
  fs::test::WriteLargeFile(large, 24u << 20);

  HoldingDisk disk(c.stop_at_file < 0 ? large : std::string());
  TReplivo engine(tree / "src", tree / "dest", disk);
  disk.engine = &engine;
  engine.NameWidth = 100000;
  engine.PassThreads = threads;
  Recorder log;
  log.Bind(engine);
  std::thread stopper;
  const std::string at = (c.stop_at_file < 45 ? "/src/" : "/src/sub/") + Name(std::max(c.stop_at_file, 0)) + "\r\n";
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
    const std::string last = tree / ((c.stop_at_file < 45 ? "src/" : "src/sub/") + Name(c.stop_at_file));
    EXPECT_EQ(turned.count(last), 1u);
    EXPECT_EQ(turned.size(), static_cast<std::size_t>(c.stop_at_file + (c.stop_at_file > 4 ? 2 : 1)));
  } else {
    // Abandoned: said so when the pass had come to it, else not reported.
    EXPECT_TRUE(failed.empty() || failed == std::set<std::string>{large});
    EXPECT_EQ(failed.empty(), turned.count(large) == 0);
    EXPECT_FALSE(test::Exists(tree / "dest/f004-large"));
  }

  // Whatever stands in the destination is complete: never a temporary or
  // partial file, every file reported as copied, none reported as failed,
  // and fewer than a window of files copied ahead and not reported.
  std::size_t ahead = 0;
  for (const std::string& file : TreeOf(tree / "dest")) {
    const std::string source = tree / ("src/" + file);
    ASSERT_TRUE(test::Exists(source)) << "a stray file: " << file;
    EXPECT_EQ(ReadFile(tree / ("dest/" + file)), ReadFile(source)) << file;
    EXPECT_EQ(test::MtimeNs(tree / ("dest/" + file)), test::MtimeNs(source)) << file;
    EXPECT_EQ(failed.count(source), 0u) << file;
    if (turned.count(source) == 0) ++ahead;
  }
  for (const std::string& source : copied) {
    EXPECT_TRUE(test::Exists(tree / ("dest/" + source.substr(tree.root().size() + 5)))) << source;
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

}  // namespace
}  // namespace replivo
