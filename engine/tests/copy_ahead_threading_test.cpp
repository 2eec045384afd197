// The pass's look-ahead: small files are copied by worker threads a few
// files ahead, yet the events come out exactly as a pass that does every
// file in turn fires them, all on the pass's thread; and a stop while copies
// run ahead leaves only complete files behind.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/copy_ahead.h"
#include "engine/replivo.h"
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

// The real disk, except that a look tells no size: no file is known to be
// small, so the pass copies every file itself, in turn.
class NoSizeDisk final : public test::SortedDisk {
 public:
  fs::Look Info(const std::string& path) override {
    fs::Look look = SortedDisk::Info(path);
    look.info.size = -1;
    return look;
  }
};

// Every event as a line, and whether any fired off the pass's thread.
struct Recorder {
  void Bind(TReplivo& engine) {
    engine.OnStart.Bind([this] { Add("start"); });
    engine.OnEnd.Bind([this] { Add("end"); });
    engine.OnProgress.Bind([this](std::int32_t value) { Add("progress " + std::to_string(value)); });
    engine.OnCopyProgress.Bind([this](std::int32_t value) { Add("file-progress " + std::to_string(value)); });
    engine.OnFileNames.Bind([this](const std::string& text) { Add("file-names " + text); });
    engine.OnError.Bind([this](const std::string& text) { Add("error " + text); });
  }
  void Add(std::string line) {
    std::lock_guard lock(mutex);
    if (std::this_thread::get_id() != pass_thread) ++off_thread;
    lines.push_back(std::move(line));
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

// A user's tree with every case the pass tells apart: new files in nested
// folders (more than the look-ahead's window), empty files, a large file
// among the small ones, older and up-to-date copies, a folder in the way and
// a named pipe (whose copy fails).
void MakeSource(const TempTree& tree) {
  for (int i = 0; i < 150; ++i) {
    const std::string folder = i < 50 ? "src/" : i < 100 ? "src/a/" : "src/a/b/";
    WriteFile(tree / (folder + Name(i)), i % 10 == 0 ? std::string() : test::Pattern(100 + i * 37, i));
    test::SetMtime(tree / (folder + Name(i)), LocalTime(2022, 3, 4));
  }
  WriteFile(tree / "src/a/large.bin", test::Pattern(3u << 20, 9));
  WriteFile(tree / "src/a/older.txt", "newer");
  test::SetMtime(tree / "src/a/older.txt", LocalTime(2022, 3, 4));
  WriteFile(tree / "src/a/current.txt", "current");
  test::SetMtime(tree / "src/a/current.txt", LocalTime(2022, 3, 4));
  WriteFile(tree / "src/a/in-the-way", "file");
  ASSERT_EQ(::mkfifo((tree / "src/a/b/pipe").c_str(), 0644), 0);
}

void MakeDestination(const TempTree& tree, const std::string& dest) {
  WriteFile(tree / (dest + "/a/older.txt"), "old");
  test::SetMtime(tree / (dest + "/a/older.txt"), LocalTime(2021, 3, 4));
  WriteFile(tree / (dest + "/a/current.txt"), "kept");
  test::SetMtime(tree / (dest + "/a/current.txt"), LocalTime(2022, 3, 4));
  test::MakeFolders(tree / (dest + "/a/in-the-way"));
}

TEST(CopyAheadThreading, FiresTheEventsOfAPassThatDoesEveryFileInTurn) {
  TempTree tree;
  MakeSource(tree);
  MakeDestination(tree, "dst1");
  MakeDestination(tree, "dst2");

  // Both engines walk the same folders through sorted searches, so their
  // inventories agree entry for entry.
  NoSizeDisk in_turn_disk;
  Recorder in_turn;
  {
    TReplivo engine(tree / "src", tree / "dst1", in_turn_disk);
    in_turn.Bind(engine);
    engine.NameWidth = 1000;
    engine.Run();
    engine.OnError.Clear();
  }
  test::SortedDisk ahead_disk;
  Recorder ahead;
  {
    TReplivo engine(tree / "src", tree / "dst2", ahead_disk);
    ahead.Bind(engine);
    engine.NameWidth = 1000;
    engine.Run();
    engine.OnError.Clear();
  }

  std::vector<std::string> expected = in_turn.lines;
  for (std::string& line : expected) {
    for (std::size_t at = line.find("/dst1/"); at != std::string::npos; at = line.find("/dst1/", at)) {
      line.replace(at, 6, "/dst2/");
    }
  }
  EXPECT_EQ(ahead.lines, expected);
  EXPECT_EQ(ahead.off_thread, 0);
  EXPECT_EQ(in_turn.off_thread, 0);
  // 150 small files and five others; the folder in the way and the pipe fail.
  EXPECT_EQ(std::count_if(ahead.lines.begin(), ahead.lines.end(),
                          [](const std::string& line) { return line.starts_with("file-names From"); }),
            155);
  EXPECT_EQ(std::count_if(ahead.lines.begin(), ahead.lines.end(),
                          [](const std::string& line) { return line.starts_with("error Error"); }),
            2);

  EXPECT_EQ(TreeOf(tree / "dst2", true), TreeOf(tree / "dst1", true));
  for (const std::string& file : TreeOf(tree / "dst2")) {
    if (file == "a/current.txt") continue;
    EXPECT_EQ(ReadFile(tree / ("dst2/" + file)), ReadFile(tree / ("src/" + file))) << file;
    EXPECT_EQ(test::MtimeNs(tree / ("dst2/" + file)), test::MtimeNs(tree / ("src/" + file))) << file;
  }
  EXPECT_EQ(ReadFile(tree / "dst2/a/current.txt"), "kept");
}

// The real copy, held after its chunk (before reporting it) for one chosen
// file until the engine is stopped; the copy then finds the cancel flag set.
class StopAtFileDisk final : public test::SortedDisk {
 public:
  explicit StopAtFileDisk(std::string held) : held_(std::move(held)) {}
  std::atomic<TReplivo*> engine{nullptr};
  std::atomic<bool> holding{false};

  int CopyFile(const std::string& source, const std::string& destination, const fs::CopyProgress& progress,
               const std::atomic<std::int32_t>* cancel) override {
    if (source != held_) return SortedDisk::CopyFile(source, destination, progress, cancel);
    const fs::CopyProgress holding_progress = [&](std::int64_t total, std::int64_t copied) {
      holding = true;
      const auto deadline = std::chrono::steady_clock::now() + 30s;
      while (!engine.load()->Stopped.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
      }
      if (progress) progress(total, copied);
    };
    return SortedDisk::CopyFile(source, destination, holding_progress, cancel);
  }

 private:
  const std::string held_;
};

TEST(CopyAheadThreading, AStopLeavesOnlyCompleteFilesAndReportsNothingPastItsFile) {
  TempTree tree;
  for (int i = 0; i < 60; ++i) WriteFile(tree / ("src/" + Name(i)), test::Pattern(2000 + i, i));
  const std::string held = tree / ("src/" + Name(20));

  StopAtFileDisk disk(held);
  TReplivo engine(tree / "src", tree / "dest", disk);
  disk.engine = &engine;
  engine.NameWidth = 1000;  // full paths in the from/to text
  Recorder log;
  log.Bind(engine);
  // Stopped once the held copy waits and the pass has come to its file, so
  // the pass is certain to take the abandoned copy's outcome.
  const auto pass_at_held = [&] {
    std::lock_guard lock(log.mutex);
    return !log.lines.empty() && log.lines.back().find(held + "\r\n") != std::string::npos;
  };
  std::thread stopper([&] {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!(disk.holding && pass_at_held()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    engine.Stop();
  });
  engine.Run();
  stopper.join();
  engine.OnError.Clear();

  std::vector<std::string> lines;
  {
    std::lock_guard lock(log.mutex);
    lines = log.lines;
  }
  // The held file's copy was abandoned and said so, after its own from/to
  // text; the pass went no further; then the end events.
  const std::string error = "error Error code number: " + std::to_string(ECANCELED) + "  " + held;
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"end", "file-names ", "progress 0"}));
  EXPECT_EQ(lines[lines.size() - 4], error);
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    if (line.starts_with("file-names From")) names.push_back(line);
  }
  ASSERT_FALSE(names.empty());
  EXPECT_NE(names.back().find(held + "\r\n"), std::string::npos) << names.back();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line == "end"; }), 2);

  // Whatever stands in the destination is complete: the files before the
  // held one, and perhaps a few after it copied ahead; never the held one,
  // never a temporary file.
  const std::vector<std::string> files = TreeOf(tree / "dest");
  for (int i = 0; i < 20; ++i) EXPECT_NE(std::find(files.begin(), files.end(), Name(i)), files.end()) << Name(i);
  for (const std::string& file : files) {
    ASSERT_TRUE(file.size() == 4 && file[0] == 'f') << "a stray file: " << file;
    EXPECT_NE(file, Name(20));
    EXPECT_EQ(ReadFile(tree / ("dest/" + file)), ReadFile(tree / ("src/" + file))) << file;
    EXPECT_EQ(test::MtimeNs(tree / ("dest/" + file)), test::MtimeNs(tree / ("src/" + file))) << file;
  }
  EXPECT_LE(files.size(), 20u + CopyAhead::kWindow);  // the window bounds the copies ahead
  EXPECT_EQ(log.off_thread, 1) << "only the stop's own end fires elsewhere";
}

}  // namespace
}  // namespace replivo
