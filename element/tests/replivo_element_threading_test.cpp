// The update element across threads: doStart on a worker while doStop, the
// counts and Shutdown come from another thread, at moments the tests pick
// with a gate in the disk or a receiver that holds the worker, never with a
// timer.
#include "element/replivo_element.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "element/replivo_element_testing.h"
#include "element/tests/element_fixture.h"
#include "platform/fs/testing/gated_file_system.h"
#include "platform/links/data.h"

namespace replivo::testing {
namespace {

using Lines = std::vector<std::string>;

// Several chunks of the copy, so that it reports progress before it ends and
// a test can act while it is half done.
constexpr std::size_t kLargeFile = 24u << 20;

// A one-shot signal between two threads, with a generous timeout so that a
// broken test fails instead of hanging.
class Signal {
 public:
  void Raise() {
    std::lock_guard lock(mutex_);
    raised_ = true;
    changed_.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return raised_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool raised_ = false;
};

std::string ErrorLine(int code, const std::string& source) {
  return "onError \"Error code number: " + std::to_string(code) + "  " + source + "\"";
}

struct EndCounter {
  std::atomic<int> count{0};
  void Take(TData& data, std::uint16_t) {
    if (data.kind == kDataInteger && data.idata == 0) ++count;
  }
};

long CountOf(const Lines& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

class ElementThreading : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    THIReplivoTesting::UseFileSystem(element, disk);
  }
  void StartOnWorker() {
    worker = std::thread([this] { Start(); });
  }
  void JoinWorker() {
    if (worker.joinable()) worker.join();
  }
  void TearDown() override {
    disk.OpenScanGate();
    disk.OpenCopyGate();
    JoinWorker();
    ElementTest::TearDown();
  }

  // Holds the copy that first reports progress short of its end (on the
  // thread that copies it, which need not be the pass's), runs `act` on this
  // thread, then lets the copy go on and waits for doStart to return. `also`
  // sees every output, on its thread.
  void ActDuringCopy(const std::function<void()>& act,
                     const std::function<void(const std::string&)>& also = nullptr) {
    out.on_output = also;
    disk.CloseCopyGate(fs::test::GatedFileSystem::Release::kOpening);
    StartOnWorker();
    const bool held = disk.WaitInCopy();
    if (held) act();
    disk.OpenCopyGate();
    JoinWorker();
    out.on_output = nullptr;
    ASSERT_TRUE(held) << "the copy never reported progress";
  }

  fs::test::GatedFileSystem disk;
  std::thread worker;
};

// A stop while the run is being prepared calls it off: the walk ends where
// it stands, no pass starts and the run's engine is never published.
TEST_F(ElementThreading, StopDuringTheScanCallsTheRunOff) {
  tree.Write("S/a.txt", "a");
  tree.Write("S/sub/b.txt", "b");
  tree.Write("S/sub/deeper/c.txt", "c");
  element.Source = tree.Path("S");
  element.Dest = tree.Path("D");
  Start();  // a first engine, which the second start takes out of reach
  tree.Write("S/new.txt", "new");

  out.Clear();
  disk.CloseScanGateAt(tree.Path("S/sub"));
  StartOnWorker();
  ASSERT_TRUE(disk.WaitAtScanGate());
  Stop();
  disk.OpenScanGate();
  JoinWorker();

  EXPECT_EQ(out.Lines(), Lines{"onError \"\""}) << "only the old engine's destruction";
  EXPECT_EQ(tree.Entries("D").count("new.txt"), 0u);
  TData sentinel = TData::String("untouched");
  element.SourceCount(sentinel, 0);
  EXPECT_EQ(sentinel.sdata, "untouched") << "no engine was published";

  // The next start is not called off.
  out.Clear();
  Start();
  EXPECT_EQ(CountOf(out.Lines(), "onStart 1"), 1);
  EXPECT_EQ(tree.Read("D/new.txt"), "new");
}

// A stop during the pass: the outcome says so, with the file copied before
// the stop and the abandoned copy's error line.
TEST_F(ElementThreading, AStoppedRunSaysStoppedWithWhatItCopiedBefore) {
  tree.Write("S/a.txt", "a");
  tree.WriteLarge("S/big.bin", kLargeFile);
  tree.MakeFolder("D");
  element.Source = tree.Path("S");
  element.Dest = tree.Path("D");
  out.AttachOutcome(element);
  ActDuringCopy([&] {
    // At the large copy's turn, so that the pass itself abandons it.
    const auto at_turn = [&] {
      for (const std::string& line : out.Lines()) {
        if (line.find("big.bin") != std::string::npos) return true;
      }
      return false;
    };
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!at_turn() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    Stop();
  });
  EXPECT_EQ(out.Lines().back(), "onOutcome \"Остановлено, 1 ошибка\r\nСкопировано: 1 файл, 1 Б\"");
  EXPECT_EQ(tree.Entries("D"), std::set<std::string>{"a.txt"});
  EXPECT_EQ(PulledDestCount().idata, 1);
}

// Receivers of onEnd read the counts on the thread that fires it: both the
// stop's onEnd on this thread and the pass's own on the worker get through.
TEST_F(ElementThreading, StopDuringALargeCopyAbandonsIt) {
  const std::string big = tree.WriteLarge("S/big.bin", kLargeFile);
  tree.MakeFolder("D");
  element.Source = tree.Path("S");
  element.Dest = tree.Path("D");
  const EventLink source_count = EventLink::To<&THIReplivo::SourceCount>(&element, 0);

  std::thread::id stopper;
  ActDuringCopy(
      [&] {
        stopper = std::this_thread::get_id();
        Stop();
      },
      [&](const std::string& line) {
        if (line == "onEnd 0") out.Note("SourceCount " + ToText(Pull(source_count)));
      });

  const std::vector<Output> outputs = out.Outputs();
  std::vector<std::thread::id> end_threads;
  Lines lines;
  for (const auto& output : outputs) {
    lines.push_back(output.line);
    if (output.line == "onEnd 0") end_threads.push_back(output.thread);
  }
  ASSERT_EQ(end_threads.size(), 2u);
  EXPECT_EQ(end_threads[0], stopper) << "the stop's onEnd fires at once on the stopping thread";
  EXPECT_NE(end_threads[1], stopper);
  EXPECT_EQ(CountOf(lines, "SourceCount 1"), 2);
  EXPECT_EQ(CountOf(lines, ErrorLine(fs::kCancelledCode, big)), 1);
  EXPECT_EQ(lines.back(), "onProgress 0");
  EXPECT_EQ(tree.Entries("D"), std::set<std::string>{}) << "nothing partial is left";
}

TEST_F(ElementThreading, ShutdownDuringTheScanEndsTheRun) {
  tree.Write("S/a.txt", "a");
  tree.Write("S/sub/b.txt", "b");
  tree.Write("S/sub/more/c.txt", "c");
  tree.Write("S/other/d.txt", "d");
  element.Source = tree.Path("S");
  element.Dest = tree.Path("D");

  disk.CloseScanGateAt(tree.Path("S/sub"));
  StartOnWorker();
  ASSERT_TRUE(disk.WaitAtScanGate());
  // Returns while the worker still waits at the gate: it never waits itself.
  element.Shutdown();
  // The source walk's; the destination's count runs on a thread of its own,
  // and its one search may have been let through just before the shutdown.
  const int source_searches = disk.SearchesBelow(tree.Path("S"));
  EXPECT_EQ(out.Lines(), Lines{});
  disk.OpenScanGate();
  JoinWorker();

  EXPECT_EQ(disk.SearchesBelow(tree.Path("S")), source_searches) << "no source folder was opened after the shutdown";
  EXPECT_TRUE(disk.Copies().empty());
  EXPECT_EQ(out.Lines(), (Lines{"onEnd 0", "onStart 1", "onEnd 0", "onFileNames \"\"",
                                "onProgress 0"}));
  EXPECT_EQ(tree.Entries("D"), std::set<std::string>{});
}

TEST_F(ElementThreading, ShutdownDuringACopyStartsNoFurtherCopy) {
  const std::string big = tree.WriteLarge("S/big.bin", kLargeFile);
  for (int i = 0; i < 8; ++i) tree.Write("S/small" + std::to_string(i) + ".txt", "small");
  tree.MakeFolder("D");
  element.Source = tree.Path("S");
  element.Dest = tree.Path("D");

  std::vector<std::string> begun_at_shutdown, done_at_shutdown;
  ActDuringCopy([&] {
    element.Shutdown();
    begun_at_shutdown = disk.Copies();
    done_at_shutdown = disk.CopiesDone();
  });

  EXPECT_EQ(disk.Copies(), begun_at_shutdown) << "no copy began after the shutdown";
  const Lines lines = out.Lines();
  EXPECT_EQ(CountOf(lines, "onEnd 0"), 2);
  EXPECT_EQ(CountOf(lines, ErrorLine(fs::kCancelledCode, big)), 1);
  // What was copied before the shutdown stays, whole; a small copy that
  // another worker was in at that moment may be abandoned with the big one.
  // The big one is not there at all, and nothing that had not begun is.
  const auto names = [](const std::vector<std::string>& sources) {
    std::set<std::string> found;
    for (const auto& source : sources) found.insert(std::filesystem::path(source).filename().string());
    return found;
  };
  const std::set<std::string> begun = names(begun_at_shutdown);
  const std::set<std::string> copied = tree.Entries("D");
  EXPECT_EQ(copied.count("big.bin"), 0u);
  for (const auto& name : names(done_at_shutdown)) EXPECT_EQ(copied.count(name), 1u) << name;
  for (const auto& name : copied) {
    EXPECT_EQ(begun.count(name), 1u) << name << " was copied after the shutdown";
    EXPECT_EQ(tree.Read("D/" + name), "small");
  }
}

// doStop and the counts hammered from two threads while the worker keeps
// replacing the engine: each call reaches a live engine or none.
TEST_F(ElementThreading, StopAndCountsWhileStartsReplaceTheEngine) {
  constexpr int kFiles = 5;
  constexpr int kStarts = 20;
  for (int i = 0; i < kFiles; ++i) tree.Write("S/f" + std::to_string(i) + ".txt", "x");
  element.Source = tree.Path("S");
  element.Dest = tree.Path("D");

  // The hammering stops fire onEnd by the thousand: counted, not recorded.
  EndCounter ends;
  element.onEnd = EventLink::To<&EndCounter::Take>(&ends, 0);
  // Stops are aimed at passes: one that lands while a run is prepared calls
  // that run off, which the stray one after a pass sometimes does.
  struct PassWatch {
    std::atomic<int> starts{0};
    std::atomic<bool> in_pass{false};
    void Take(TData&, std::uint16_t) {
      ++starts;
      in_pass = true;
    }
  } passes;
  element.onStart = EventLink::To<&PassWatch::Take>(&passes, 0);

  std::atomic<bool> done{false};
  std::atomic<int> bad_counts{0};
  auto hammer = [&] {
    while (!done.load()) {
      TData nothing;
      if (passes.in_pass.load()) element.doStop(nothing, 1);
      TData source;
      element.SourceCount(source, 0);
      if (!source.IsEmpty() && source.idata != kFiles) ++bad_counts;
      TData dest;
      element.DestCount(dest, 1);
      if (!dest.IsEmpty() && (dest.idata < 0 || dest.idata > kFiles)) ++bad_counts;
      std::this_thread::yield();
    }
  };
  std::thread first(hammer), second(hammer);
  worker = std::thread([&] {
    for (int i = 0; i < kStarts; ++i) {
      Start();
      passes.in_pass = false;
    }
    done.store(true);
  });
  JoinWorker();
  first.join();
  second.join();
  // A stray stop can call a run off before its start has destroyed the
  // engine before it (a stop that read in_pass just before it was cleared);
  // the next start that gets further destroys it. One last start with no
  // stops about settles every engine but its own.
  const int before_last = passes.starts.load();
  Start();
  ASSERT_EQ(passes.starts.load(), before_last + 1) << "the last start, with no stop about, runs";

  EXPECT_EQ(bad_counts.load(), 0);
  ASSERT_GE(passes.starts.load(), kStarts / 2) << "most runs got to their pass";
  EXPECT_EQ(CountOf(out.Lines(), "onError \"\""), passes.starts.load() - 1)
      << "every engine that ran was destroyed by the next start that got past its first step";
  EXPECT_GE(ends.count.load(), passes.starts.load()) << "at least each pass's own end";
}

// A stop while a worker has copied the files of another folder ahead of
// the one held at its turn: those files are in the destination, and the
// outcome and the destination count hold them, though no event told them.
TEST_F(ElementThreading, AfterAStopTheOutcomeAndTheCountHoldTheFilesCopiedAhead) {
  tree.Write("S/a/large.bin", std::string(kLargeFile, 'L'));
  for (int i = 0; i < 10; ++i) tree.Write("S/b/f" + std::to_string(i), "four");
  element.Source = tree.Path("S");
  element.Dest = tree.Path("D");
  out.AttachOutcome(element);
  // The copies of b/ done so far; a copy's temporary file may come and go
  // while the folder is read.
  const auto copied_ahead = [&] {
    std::error_code error;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it(tree.Path("D/b"), error), end; !error && it != end;
         it.increment(error)) {
      if (it->path().filename().string().starts_with("f")) ++count;
    }
    return count;
  };
  ActDuringCopy([&] {
    // The turn's copy is held; another worker copies b/ meanwhile.
    for (int spins = 0; spins < 6000 && copied_ahead() < 10; ++spins) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Stop();
  });
  ASSERT_EQ(tree.Entries("D/b").size(), 10u) << "no worker copied ahead";
  EXPECT_EQ(tree.Entries("D/a").count("large.bin"), 0u) << "the copy held at the stop was abandoned";
  const Lines lines = out.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(),
            "onOutcome \"Остановлено, 1 ошибка\r\nСкопировано: 10 файлов, 40 Б\"");
  EXPECT_EQ(PulledDestCount().idata, 10);
}

}  // namespace
}  // namespace replivo::testing
