// The pass plan on its own, through its handler seam: a fake handler that
// records which thread handled each file and when, holds a chosen file until
// it is let go or the pass stops, and touches no disk. The pass is driven as
// update_pass.cpp drives it: Turn, then Take, file after file.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/case_fold.h"
#include "engine/pass_plan.h"
#include "engine/path_list.h"
#include "platform/fs/file_system.h"

namespace replivo {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr int kHandlerError = 1000;  // the fake handler fails every seventh file with this + its index

std::string Part(const std::string& name) { return name + fs::kSeparator; }

// A list as the walk makes it: folders made once, their files added in walk
// order, a folder's files on both sides of a sub-folder's.
class ListBuilder {
 public:
  ListBuilder() { root_ = list_.AddFolder(PathList::kNoFolder, Part("src")); }
  PathList::FolderIndex Root() const { return root_; }
  PathList::FolderIndex Folder(PathList::FolderIndex parent, const std::string& name) {
    return list_.AddFolder(parent, Part(name));
  }
  ListBuilder& Files(PathList::FolderIndex folder, int count, const std::string& stem = "f") {
    for (int i = 0; i < count; ++i) list_.Add(folder, stem + std::to_string(1000 + i));
    return *this;
  }
  ListBuilder& File(PathList::FolderIndex folder, const std::string& name) {
    list_.Add(folder, name);
    return *this;
  }
  PathList Take() { return std::move(list_); }

 private:
  PathList list_;
  PathList::FolderIndex root_;
};

// Folders of 10, 300 and 5 files, the big one in runs of its own.
PathList ThreeFolders() {
  ListBuilder list;
  list.Files(list.Root(), 10).Files(list.Folder(list.Root(), "big"), 300).Files(list.Folder(list.Root(), "end"), 5);
  return list.Take();
}

PathList OneFolder(int count) {
  ListBuilder list;
  list.Files(list.Folder(list.Root(), "one"), count);
  return list.Take();
}

// What the fake handler saw of one file.
struct Handled {
  std::atomic<int> times{0};
  std::atomic<std::uint64_t> began{0}, ended{0};  // on the run's clock; 0: not yet
  int thread = -1;
  bool after_stop = false;  // the stop was set when it began
};

struct Taken {
  std::size_t index = 0;
  std::string source, destination, prepared;
  int error = 0;
  std::int64_t size = 0;
  bool copied = false;
};

// One run of the plan over a list, with the fake handler, as the update
// pass drives it on the calling thread.
class PlanRun {
 public:
  PlanRun(const PathList& files, int workers) : files_(files), workers_(workers), handled_(files.Count()) {}

  // This file's handler waits until Release() or the stop.
  std::size_t hold_handler = kNone;
  // This file's Prepare waits until Release().
  std::size_t hold_prepare = kNone;
  // The pass sets the stop at this file's turn (and releases the holds).
  std::size_t stop_at = kNone;
  bool stopped_before_the_run = false;
  // These files' handlers wait a while for a later name of their fold, in
  // their folder, to begin: in walk order none may.
  std::set<std::size_t> slow;
  // Runs on the pass's thread at each turn, before the stop and Take.
  std::function<void(PlanRun&, std::size_t index)> at_turn;
  // Each file's size, told to the plan (Sized) as the handler begins it,
  // as a copy's is; empty: none is told.
  std::function<std::int64_t(std::size_t index)> sizes;

  void Run() {
    stopped_.store(stopped_before_the_run);
    {
      PassPlan plan(
          files_, Part("src"), Part("dst"), workers_,
          [this](PassFile& file, int thread, const fs::CopyProgress& progress) { Handle(file, thread, progress); },
          [this](PassFile& file, int thread) { Prepare(file, thread); },
          [this](int thread) {
            Seen(thread);
            std::lock_guard lock(mutex_);
            ended_threads_.push_back(thread);
          },
          stopped_);
      plan_ = &plan;
      for (std::size_t i = 0; i < files_.Count(); ++i) {
        if (stopped_.load()) break;
        turn_.store(i);
        const PassFile& turn = plan.Turn(i);
        Taken taken{i, turn.source, turn.destination, turn.prepared};
        if (at_turn) at_turn(*this, i);
        if (i == stop_at) {
          stopped_.store(true);
          Release();
        }
        const PassFile& file = plan.Take(i, [this, i](std::int64_t total, std::int64_t copied) {
          if (std::this_thread::get_id() != pass_thread_) ++relays_off_the_pass_thread;
          relayed[i].push_back(copied * 10 + total);
        });
        taken.index = file.index;
        taken.error = file.error;
        taken.size = file.size;
        taken.copied = file.copied;
        EXPECT_EQ(file.source, taken.source) << i;
        this->taken.push_back(taken);
      }
    }
    EXPECT_FALSE(thread_mismatch_) << "a thread number named two threads, or 0 a worker";
  }

  void Release() {
    released_.store(true);
    released_.notify_all();
  }
  // Waits (a bounded while) until `count` handlers have begun.
  void AwaitBegun(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (begun_.load() < count && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  }
  std::size_t Begun() const { return begun_.load(); }
  int Workers() const { return workers_; }
  const Handled& Of(std::size_t index) const { return handled_[index]; }
  std::size_t MostAhead() const { return most_ahead_.load(); }
  std::vector<int> EndedThreads() const { return ended_threads_; }
  std::size_t PreparedCount() const { return prepared_.load(); }

  std::vector<Taken> taken;
  std::map<std::size_t, std::vector<std::int64_t>> relayed;  // copied * 10 + total, in order
  int relays_off_the_pass_thread = 0;

 private:
  // Each thread number names one thread for the whole run; 0 the pass's.
  void Seen(int thread) {
    std::lock_guard lock(mutex_);
    const std::thread::id id = std::this_thread::get_id();
    const auto [at, fresh] = ids_.emplace(thread, id);
    if (at->second != id || (thread == 0) != (id == pass_thread_)) thread_mismatch_ = true;
    if (fresh && thread != 0) {
      for (const auto& [other, other_id] : ids_) {
        if (other != thread && other_id == id) thread_mismatch_ = true;
      }
    }
  }

  void Prepare(PassFile& file, int thread) {
    Seen(thread);
    prepared_.fetch_add(1);
    file.prepared = "shown " + file.source;
    if (file.index == hold_prepare) WaitForRelease(false);
  }

  void Handle(PassFile& file, int thread, const fs::CopyProgress& progress) {
    Seen(thread);
    const std::size_t i = file.index;
    Handled& handled = handled_[i];
    handled.times.fetch_add(1);
    handled.thread = thread;
    handled.after_stop = stopped_.load();
    handled.began.store(clock_.fetch_add(1));
    begun_.fetch_add(1);
    const std::size_t ahead = i - turn_.load();
    for (std::size_t most = most_ahead_.load(); ahead > most && !most_ahead_.compare_exchange_weak(most, ahead);) {
    }
    if (sizes) {
      file.size = sizes(i);
      plan_->Sized(file, thread);
    }
    if (i == hold_handler) WaitForRelease(true);
    if (slow.count(i) != 0) AwaitALaterSpelling(i);
    if (i % 5 == 0) {
      for (int chunk = 1; chunk <= 3; ++chunk) progress(3, chunk);
    }
    file.size = static_cast<std::int64_t>(i);
    file.error = i % 7 == 3 ? kHandlerError + static_cast<int>(i) : 0;
    file.copied = file.error == 0;
    handled.ended.store(clock_.fetch_add(1));
  }

  void WaitForRelease(bool or_stop) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!released_.load() && !(or_stop && stopped_.load()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
  }

  void AwaitALaterSpelling(std::size_t index) {
    const std::string folded = Folded(files_.NameOf(index));
    const auto deadline = std::chrono::steady_clock::now() + 100ms;
    while (std::chrono::steady_clock::now() < deadline) {
      for (std::size_t later = index + 1; later < files_.Count(); ++later) {
        if (files_.FolderOf(later) == files_.FolderOf(index) && Folded(files_.NameOf(later)) == folded &&
            handled_[later].began.load() != 0) {
          return;
        }
      }
      std::this_thread::sleep_for(1ms);
    }
  }

  const PathList& files_;
  const int workers_;
  PassPlan* plan_ = nullptr;  // set before the first turn
  const std::thread::id pass_thread_ = std::this_thread::get_id();
  std::atomic<bool> stopped_{false};
  std::atomic<bool> released_{false};
  std::atomic<std::size_t> turn_{0};
  std::atomic<std::uint64_t> clock_{1};
  std::atomic<std::size_t> begun_{0}, most_ahead_{0}, prepared_{0};
  std::vector<Handled> handled_;
  std::mutex mutex_;
  std::map<int, std::thread::id> ids_;
  bool thread_mismatch_ = false;
  std::vector<int> ended_threads_;
};

struct PlanCase {
  const char* what;
  std::function<PathList()> files;
  std::function<void(PlanRun&)> set_up;
  // What the case shows beyond what every run shows.
  std::function<void(const PlanRun&, const PathList&, int workers)> check;
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.what; }

// Each later name of a fold in a folder begins after every earlier one ended.
void ExpectFoldsInWalkOrder(const PlanRun& run, const PathList& files) {
  std::map<std::pair<PathList::FolderIndex, std::string>, std::vector<std::size_t>> folds;
  for (std::size_t i = 0; i < files.Count(); ++i) folds[{files.FolderOf(i), Folded(files.NameOf(i))}].push_back(i);
  int pairs = 0;
  for (const auto& [key, indexes] : folds) {
    for (std::size_t a = 0; a < indexes.size(); ++a) {
      for (std::size_t b = a + 1; b < indexes.size(); ++b) {
        ++pairs;
        EXPECT_LT(run.Of(indexes[a]).ended.load(), run.Of(indexes[b]).began.load())
            << files.NameOf(indexes[a]) << " before " << files.NameOf(indexes[b]);
      }
    }
  }
  EXPECT_GT(pairs, 0);
}

// Files of `size` bytes in one folder of 40, file `held` held until
// `begun` files have begun (a bounded while) or it is clear no more will:
// past the byte budget of a run, the rest of it goes to the other workers.
PlanCase ByteCut(const char* what, std::int64_t size, std::size_t held, std::size_t begun_with_others) {
  return {what, [] { return OneFolder(40); },
          [size, held, begun_with_others](PlanRun& run) {
            run.sizes = [size](std::size_t) { return size; };
            run.hold_handler = held;
            run.at_turn = [held, begun_with_others](PlanRun& run, std::size_t index) {
              if (index != 0) return;
              // Without workers the pass is yet to begin any.
              if (run.Workers() == 0) return run.Release();
              // One worker has the whole run, and holds at the held file.
              const std::size_t begun = run.Workers() == 1 ? held + 1 : begun_with_others;
              run.AwaitBegun(begun);
              std::this_thread::sleep_for(50ms);
              EXPECT_EQ(run.Begun(), begun);
              EXPECT_EQ(run.Of(held).ended.load(), 0u);
              run.Release();
            };
          },
          [](const PlanRun& run, const PathList& files, int) { ASSERT_EQ(run.taken.size(), files.Count()); }};
}

// Stopped at file `index`: the rest of its run never begins.
void ExpectRunAbandonedAfter(const PlanRun& run, std::size_t index, std::size_t run_end) {
  for (std::size_t i = index + 1; i < run_end; ++i) EXPECT_EQ(run.Of(i).times.load(), 0) << i;
}

const std::vector<PlanCase>& PlanCases() {
  static const std::vector<PlanCase> cases = {
      {"in_order", ThreeFolders, nullptr,
       [](const PlanRun& run, const PathList& files, int workers) {
         ASSERT_EQ(run.taken.size(), files.Count());
         // Only names that fold, files abandoned by a stop and the sequential
         // pass leave work to the pass's thread.
         for (std::size_t i = 0; i < files.Count(); ++i) {
           EXPECT_EQ(run.Of(i).thread == 0, workers == 0) << i;
         }
       }},
      // File 0 held: the other workers fill the window and stop at its end.
      {"window_bound", [] { return OneFolder(3000); },
       [](PlanRun& run) {
         run.hold_handler = 0;
         run.at_turn = [](PlanRun& run, std::size_t index) {
           if (index != 0) return;
           // A worker holds file 0 and the rest of its run; the others handle
           // the rest of the window, and nothing past it. Without workers the
           // pass is yet to begin file 0.
           const std::size_t begun =
               run.Workers() == 0 ? 0 : 1 + (run.Workers() >= 2 ? PassPlan::kWindow - PassPlan::kRun : 0);
           run.AwaitBegun(begun);
           std::this_thread::sleep_for(50ms);
           EXPECT_EQ(run.Begun(), begun);
           for (std::size_t i = PassPlan::kWindow; i < 2 * PassPlan::kWindow; ++i) {
             EXPECT_EQ(run.Of(i).began.load(), 0u) << i;
           }
           run.Release();
         };
       },
       [](const PlanRun& run, const PathList& files, int workers) {
         ASSERT_EQ(run.taken.size(), files.Count());
         if (workers >= 2) {
           EXPECT_EQ(run.MostAhead(), PassPlan::kWindow - 1);
         }
       }},
      // Stopped while file 64, the first of the second run, is being
      // handled: its handler sees the stop and the pass gets its outcome;
      // the rest of its run never begins.
      {"stop_while_handling", [] { return OneFolder(300); },
       [](PlanRun& run) {
         run.hold_handler = 64;
         run.stop_at = 64;
         run.at_turn = [](PlanRun& run, std::size_t index) {
           if (index != 64 || run.Workers() == 0) return;
           const auto deadline = std::chrono::steady_clock::now() + 30s;
           while (run.Of(64).began.load() == 0 && std::chrono::steady_clock::now() < deadline) {
             std::this_thread::sleep_for(1ms);
           }
         };
       },
       [](const PlanRun& run, const PathList&, int workers) {
         ASSERT_EQ(run.taken.size(), 65u);
         EXPECT_EQ(run.Of(64).after_stop, workers == 0) << "the pass begins it after the stop";
         ExpectRunAbandonedAfter(run, 64, 128);
       }},
      // Stopped at the turn of file 64 while the worker that claimed its run
      // is still preparing the run: the worker begins none of it, and the
      // pass handles file 64 itself.
      {"stop_before_its_run_begins", [] { return OneFolder(300); },
       [](PlanRun& run) {
         run.hold_prepare = 127;
         run.stop_at = 64;
       },
       [](const PlanRun& run, const PathList&, int) {
         ASSERT_EQ(run.taken.size(), 65u);
         EXPECT_EQ(run.Of(64).thread, 0);
         EXPECT_TRUE(run.Of(64).after_stop);
         ExpectRunAbandonedAfter(run, 64, 128);
       }},
      {"stop_before_the_first_turn", ThreeFolders, [](PlanRun& run) { run.stopped_before_the_run = true; },
       [](const PlanRun& run, const PathList&, int) {
         EXPECT_TRUE(run.taken.empty());
         EXPECT_EQ(run.Begun(), 0u);
         EXPECT_EQ(run.PreparedCount(), 0u);
       }},
      // A folder whose two spellings of one name lie on both sides of a
      // sub-folder's runs: the first is held a while, the second must wait.
      {"fold_across_a_sub_folder",
       [] {
         ListBuilder list;
         const PathList::FolderIndex x = list.Folder(list.Root(), "x");
         list.File(x, "A.txt");
         list.Files(list.Folder(x, "B"), 200);
         list.File(x, "a.txt").File(x, "b.txt");
         return list.Take();
       },
       [](PlanRun& run) { run.slow = {0}; },
       [](const PlanRun& run, const PathList& files, int) {
         ASSERT_EQ(run.taken.size(), files.Count());
         ExpectFoldsInWalkOrder(run, files);
       }},
      // Three spellings of 100 names in one folder of several runs: the
      // first spelling in one run, the others in later ones.
      {"fold_across_runs",
       [] {
         ListBuilder list;
         const PathList::FolderIndex many = list.Folder(list.Root(), "many");
         for (int i = 0; i < 100; ++i) list.File(many, "N" + std::to_string(i) + ".TXT");
         for (int i = 0; i < 100; ++i) {
           list.File(many, "n" + std::to_string(i) + ".Txt").File(many, "n" + std::to_string(i) + ".txt");
         }
         list.Files(list.Folder(list.Root(), "other"), 100);
         return list.Take();
       },
       [](PlanRun& run) { run.slow = {1, 50, 70}; },
       [](const PlanRun& run, const PathList& files, int) {
         ASSERT_EQ(run.taken.size(), files.Count());
         ExpectFoldsInWalkOrder(run, files);
       }},
      // A run of big files parts at once: each file is past the budget.
      ByteCut("big_files_spread_over_the_workers", 20 << 20, 0, 40),
      // 3 MiB files: the third passes 8 MiB, and the rest goes.
      ByteCut("a_run_parts_at_its_byte_budget", 3 << 20, 2, 40),
      // ... but not before: the rest waits for the held second file.
      ByteCut("a_run_under_its_byte_budget_stays_whole", 3 << 20, 1, 2),
      // Stopped while the rests of runs of big files wait for a worker:
      // the pass handles the file at its turn, nothing after it begins.
      {"stop_while_rests_of_runs_wait", [] { return OneFolder(40); },
       [](PlanRun& run) {
         run.sizes = [](std::size_t) { return std::int64_t{20} << 20; };
         run.hold_handler = 0;
         run.stop_at = 0;
         run.at_turn = [](PlanRun& run, std::size_t index) {
           if (index == 0 && run.Workers() > 0) run.AwaitBegun(1);
         };
       },
       [](const PlanRun& run, const PathList&, int) { ASSERT_EQ(run.taken.size(), 1u); }},
  };
  return cases;
}

class PassPlanThreading : public ::testing::TestWithParam<std::tuple<PlanCase, int>> {};

TEST_P(PassPlanThreading, HandlesEachFileOnceWithinTheWindowAndGivesThePassItsOutcomeAtItsTurn) {
  const auto& [c, workers] = GetParam();
  const PathList files = c.files();
  PlanRun run(files, workers);
  if (c.set_up) c.set_up(run);
  run.Run();

  // Every file taken is its own, with its paths, what was shown for it and
  // its handler's outcome, and each copy's reports in order, at its turn.
  for (std::size_t i = 0; i < run.taken.size(); ++i) {
    const Taken& taken = run.taken[i];
    const std::string source = files.At(i);
    EXPECT_EQ(taken.index, i);
    EXPECT_EQ(taken.source, source);
    EXPECT_EQ(taken.destination, Part("dst") + source.substr(Part("src").size()));
    EXPECT_EQ(taken.prepared, "shown " + source);
    EXPECT_EQ(run.Of(i).times.load(), 1) << i;
    EXPECT_EQ(taken.size, static_cast<std::int64_t>(i));
    EXPECT_EQ(taken.error, i % 7 == 3 ? kHandlerError + static_cast<int>(i) : 0);
    EXPECT_EQ(taken.copied, taken.error == 0);
    const auto relayed = run.relayed.find(i);
    if (i % 5 == 0) {
      ASSERT_NE(relayed, run.relayed.end()) << i;
      EXPECT_EQ(relayed->second, (std::vector<std::int64_t>{13, 23, 33})) << i;
    } else {
      EXPECT_EQ(relayed, run.relayed.end()) << i;
    }
  }
  EXPECT_EQ(run.relays_off_the_pass_thread, 0);
  // Nothing past the window, and nothing ahead at all without workers.
  EXPECT_LT(run.MostAhead(), PassPlan::kWindow);
  if (workers == 0) {
    EXPECT_EQ(run.MostAhead(), 0u);
  }
  // No worker begins a file once it has seen the stop: at most one each
  // raced with it.
  int after_stop = 0;
  for (std::size_t i = 0; i < files.Count(); ++i) {
    if (run.Of(i).after_stop && run.Of(i).thread != 0) ++after_stop;
  }
  EXPECT_LE(after_stop, workers);
  // The workers that ran end on their own threads, each once.
  std::vector<int> ended = run.EndedThreads();
  std::sort(ended.begin(), ended.end());
  EXPECT_TRUE(std::adjacent_find(ended.begin(), ended.end()) == ended.end());
  for (const int thread : ended) EXPECT_TRUE(thread >= 1 && thread <= workers) << thread;

  c.check(run, files, workers);
}

INSTANTIATE_TEST_SUITE_P(Cases, PassPlanThreading,
                         ::testing::Combine(::testing::ValuesIn(PlanCases()), ::testing::Values(0, 1, 2, 8)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).what) + "_" +
                                  std::to_string(std::get<1>(info.param)) + "_workers";
                         });

}  // namespace
}  // namespace replivo
