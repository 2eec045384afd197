// The scheduling of the update pass: which files are handled ahead of the
// pass's turn, by which thread, and when the pass may take each file's
// outcome. The pass itself (update_pass.cpp) only takes the files in order
// and tells their facts; what handling a file means is the pass's Handler,
// and what a presenter makes of a file ahead of its turn is made with the
// file's paths by its Prepare, mostly on the worker that claimed the file.
//
// Workers claim runs of consecutive files of one folder, at most kRun long
// and all within the window: no file at or past the turn + window is
// claimed, so at most window - 1 files are handled and not yet reported.
// A worker handles the files of its run in order. The pass takes file i at
// its turn: with the file's outcome ready it gets it at once, with its copy
// still running it relays the copy's progress reports as they come, and a
// file left to it after a stop (abandoned, or not claimed) it handles on its
// own thread. With no workers every file is handled at its turn, on the
// pass's thread, which is the sequential pass.
//
// Names that fold together: a file is handled only after every earlier file
// of its folder whose name folds onto its own is done, so that what one of
// them wrote is there for the next one to see, in walk order, whichever
// thread handles which (see WrittenNames).
//
// After the stop flag is set no worker starts another file; the plan's
// destructor lets the copies in progress end (the pass's cancel flag ends
// them at once) and joins the workers.
//
// Threads: the constructor, Take and the destructor run on the pass's
// thread; the handler runs on any of them, for one file at a time per thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/path_list.h"
#include "platform/fs/file_system.h"

namespace replivo {

// One file of the pass: its paths, and what handling it found and did.
struct PassFile {
  std::size_t index = 0;  // in the pass's list
  std::string source, destination;
  // What a presenter makes of the file for its turn (the window's from/to
  // text), made with the paths by the plan's Prepare; empty when there is none.
  std::string prepared;
  // The handler's findings.
  bool copy = false;      // the newer-than rule wants it copied
  bool replaced = false;  // a destination file was there before
  bool copied = false;    // copied (in a dry run: would be copied)
  std::int64_t size = -1;
  int error = 0;  // the failure's code; 0: none
};

class PassPlan {
 public:
  // Files of one folder claimed together: long enough that two threads
  // rarely work in one folder, whose directory lock each new name takes
  // (on the 100,000-file tree, runs of 16 took 1.8x as long as runs of 64).
  static constexpr std::size_t kRun = 64;
  // How far ahead of the turn files may be handled: two runs for each of
  // eight threads, so that a thread slow on the run at the turn does not
  // leave the others without room (on the 100,000-file tree over an
  // up-to-date copy, a window of 512 took 1.6 to 3 times as long as 1024;
  // 2048 and 4096 gained little more). It bounds what a stop can leave
  // copied and not reported: kWindow - 1 files.
  static constexpr std::size_t kWindow = 1024;

  // Handles `file` on the calling thread; `thread` tells the threads apart
  // (0 the pass's, 1..workers the workers') for state the handler keeps per
  // thread. Progress reports of the copy go to `progress`.
  using Handler = std::function<void(PassFile& file, int thread, const fs::CopyProgress& progress)>;
  using Relay = std::function<void(std::int64_t total, std::int64_t copied)>;
  // Makes the file's `prepared`, once its paths are set, on the thread that
  // set them and before the pass can see them: mostly a worker, a run at a
  // time, so that the pass's own thread has only to hand it on. `thread` as
  // for the Handler.
  using Prepare = std::function<void(PassFile& file, int thread)>;
  // Runs on each worker as it ends (and never on the pass's thread), for
  // what the handler or Prepare keep for that thread and must let go there.
  using ThreadEnd = std::function<void(int thread)>;

  // `files` holds the source paths below `source_prefix`, whose destination
  // paths lie below `dest_prefix` (both end in the separator). Starts
  // `workers` threads. `prepare` and `thread_end` may be empty.
  PassPlan(const PathList& files, std::string source_prefix, std::string dest_prefix, int workers,
           Handler handler, Prepare prepare, ThreadEnd thread_end, const std::atomic<bool>& stopped);
  ~PassPlan();

  PassPlan(const PassPlan&) = delete;
  PassPlan& operator=(const PassPlan&) = delete;

  // The turn of file `index`: indexes rise by one from call to call,
  // starting at 0, and every file before `index` has been taken. The paths
  // of the file are set and prepared; what it found is not yet. Valid until
  // the next Turn.
  const PassFile& Turn(std::size_t index);
  // File `index`, at its turn, handled: waits for its outcome, or handles it
  // here. The copy's progress reports reach `relay` on this thread, in their
  // order, as they come.
  const PassFile& Take(std::size_t index, const Relay& relay);

 private:
  // The hand-over between the threads costs no lock in the common case: a
  // worker publishes each file's end in its slot's state, and the pass
  // reads it there. Only sleeping and waking go through mutex_; each side
  // announces that it sleeps (pass_waiting_, workers_waiting_,
  // waiting_for_earlier_) before it tests its condition, and the other side
  // changes what the condition reads before it looks at the announcement,
  // both sequentially consistent, so no wake-up is lost.
  enum State : std::uint8_t { kFree, kClaimed, kDone, kAbandoned };
  struct Report {
    std::int64_t total, copied;
  };
  struct Slot {
    PassFile file;
    std::atomic<std::uint8_t> state{kFree};
    // The file's paths are set: written by whoever claimed the file, after
    // the claim and outside the mutex.
    std::atomic<bool> paths_ready{false};
    // Written under mutex_ by Claim, before next_ moves past the slot.
    std::size_t index = 0;
    std::size_t run_end = 0;    // one past the last file of the run this file was claimed in
    std::size_t after = kNone;  // an earlier file whose name folds onto this one's, in flight
    bool by_pass = false;       // claimed by the pass at its turn; the pass's alone
    // The copy's reports; the worker adds, the pass takes.
    std::mutex reports_mutex;
    std::vector<Report> reports;
    std::size_t relayed = 0;        // reports already handed to the pass's relay
    // reports.size(), stored after each report is added: the pass looks
    // here without the lock and takes it only when there are new ones.
    std::atomic<std::size_t> reported{0};
    std::atomic<bool> live{false};  // reports of a copy still running wait to be relayed
  };
  // The last claimed file of a fold key (kNone: an empty entry).
  struct FoldEntry {
    std::uint64_t key = 0;
    std::size_t index = kNone;
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // The pass waits for the rest of the run at its turn, at most this many
  // files, rather than for each file: one wake-up for many files.
  static constexpr std::size_t kBatch = kRun;
  // The pass wakes a waiting worker only once this much room is free ahead
  // (or all that is left): a worker woken claims and wakes the next itself,
  // so the pass pays one wake-up for many runs instead of one for each.
  static constexpr std::size_t kWakeRoom = kWindow / 4;

  Slot& SlotOf(std::size_t index) { return slots_[index % kWindow]; }
  bool Finished(std::size_t index) {
    if (index < turn_.load()) return true;
    Slot& slot = SlotOf(index);
    const std::uint8_t state = slot.state.load();
    return slot.index == index && (state == kDone || state == kAbandoned);
  }
  // Claims the files from next_ on: one run of one folder, at most `most`
  // files, all within the window. Under mutex_. Returns the end of the run.
  std::size_t Claim(std::size_t most);
  // Sets the paths of the claimed files [begin, end), all of one folder,
  // and prepares them unless told not to; by the thread that claimed them
  // (`thread`), without the mutex.
  void FillPaths(std::size_t begin, std::size_t end, int thread, bool prepare = true);
  // The file claimed last whose name folds onto `key`, when it is still in
  // flight, and `index` recorded as the last; under mutex_.
  std::size_t FoldAfter(std::uint64_t key, std::size_t index);
  bool MayClaim() const;
  // Whether the pass, waiting at file `index`, has something to do; under mutex_.
  bool PassMayGo(std::size_t index);
  // Until the earlier file whose name folds onto the slot's is done.
  void WaitForEarlier(const Slot& slot);
  // Publishes the slot's end and wakes whoever waits for it.
  void Finish(Slot& slot, State state);
  // Hands the reports not yet relayed to `relay`.
  void RelayReports(Slot& slot, const Relay& relay);
  void Work(int thread);
  void WorkUntilTheEnd(int thread);

  const PathList& files_;
  const std::string source_prefix_, dest_prefix_;
  const std::size_t count_;
  const Handler handler_;
  const Prepare prepare_;
  const ThreadEnd thread_end_;
  const std::atomic<bool>& stopped_;
  std::unique_ptr<Slot[]> slots_;

  std::mutex mutex_;
  std::condition_variable pass_wakes_;
  std::condition_variable workers_wake_;   // room in the window, or the end
  std::condition_variable earlier_done_;   // a file others wait for is done
  std::atomic<std::size_t> turn_{0};       // the file the pass takes next
  std::atomic<bool> begun_{false};         // the pass has come to its first file
  std::atomic<std::size_t> next_{0};       // the first file not claimed; moved under mutex_
  std::atomic<bool> pass_waiting_{false};
  std::atomic<std::size_t> pass_target_{kNone};  // the file whose end wakes the waiting pass
  std::atomic<int> workers_waiting_{0};
  std::atomic<int> waiting_for_earlier_{0};
  std::atomic<bool> quit_{false};
  std::size_t woken_at_ = kNone;  // next_ when the pass last woke a worker; the pass's alone
  // Fold keys of the files claimed lately, open addressing: entries of
  // files before the turn are dropped when the table is half full.
  std::vector<FoldEntry> fold_table_;
  std::size_t fold_used_ = 0;
  std::string folded_;  // scratch of FoldAfter's callers, under mutex_
  PassFile turn_file_;  // the paths of a file at its turn that no one has claimed yet
  std::vector<std::thread> workers_;
};

}  // namespace replivo
