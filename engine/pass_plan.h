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
// The window grows with the number of workers (WindowFor), so that each of
// many workers on a network share has room for runs of its own. A worker
// handles the files of its run in order; once the files it is copying of
// one run come to kRunBytes (the handler tells their sizes through Sized),
// it leaves the rest of the run to the other workers, so that the big files
// of one folder are copied side by side. The pass takes file i at
// its turn: with the file's outcome ready it gets it at once, with its copy
// still running it relays the copy's progress reports as they come, and a
// file left to it it handles on its own thread, when every earlier file is
// done. With no workers every file is left to it, which is the sequential
// pass.
//
// Names that fold together are handled in walk order, so that what one of
// them wrote is there for the next one to see (see WrittenNames): a run is
// handled in order, every file before the turn is done, and a file whose
// name folds onto one of an earlier run still in flight is left to the pass.
//
// After the stop flag is set no worker starts another file, and the rest of
// its run is left to the pass; the plan's destructor lets the copies in
// progress end (the pass's cancel flag ends them at once) and joins the
// workers.
//
// Threads: the constructor, Turn, Take and the destructor run on the pass's
// thread; the handler runs on any of them, for one file at a time per thread.
#pragma once

#include <atomic>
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
  bool destination_wide = false;  // the failure is the destination's as a whole (FileFact)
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
  // copied and not reported: kWindow - 1 files (WindowFor(workers) - 1).
  static constexpr std::size_t kWindow = 1024;
  // The most workers a plan runs: with WindowFor, what bounds its memory.
  static constexpr int kMostWorkers = 64;
  // The bytes to copy after which a worker leaves the rest of its run to
  // the others: one chunk of a copy (fs::kCopyChunk), so that files of a
  // few megabytes still go in runs while two big ones already part.
  static constexpr std::int64_t kRunBytes = std::int64_t{8} << 20;

  // The window for `workers` threads: kWindow up to eight, then two runs
  // for each (a power of two).
  static std::size_t WindowFor(int workers);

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
  // `workers` threads, which claim nothing before the first turn. `prepare`
  // and `thread_end` may be empty.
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
  // The handler tells the size of `file`, which it is about to copy, on its
  // `thread`, before the copy. Once the copies of a worker's run come to
  // kRunBytes, the files of the run after this one are left to whichever
  // worker is free (the pass's own files are not counted).
  void Sized(const PassFile& file, int thread);

 private:
  // The hand-over costs no lock: a worker publishes each file's progress in
  // its slot's state, and the pass reads it there. Each side that sleeps
  // waits on one atomic (atomic_wait.h): the pass on pass_waits_for_, which
  // it sets to what it waits for before it looks, and which a worker, once
  // it has changed what the pass looks at, turns to kWoken; the workers on
  // room_, which the pass rings when the window has room. Sequentially
  // consistent, so no wake-up is lost.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // What the pass waits for besides a file's end (pass_waits_for_).
  static constexpr std::size_t kNotWaiting = kNone, kWoken = kNone - 1, kClaim = kNone - 2;
  static constexpr std::size_t kAnything = kNone - 3;  // for WakePass: whatever the pass waits for
  // The pass waits for the rest of the run at its turn, at most this many
  // files, rather than for each file: one wake-up for many files.
  static constexpr std::size_t kBatch = kRun;
  // The pass rings for a worker only once this much room is free ahead (or
  // all that is left): a worker woken claims and rings for the next itself,
  // so the pass pays one wake-up for many runs instead of one for each.
  enum State : std::uint8_t {
    kClaimed,    // by a worker, its paths not yet set
    kReady,      // by a worker, its paths set and prepared
    kDone,       // handled by a worker
    kAbandoned,  // by a worker, after a stop: left to the pass
    kForPass,    // left to the pass
  };
  struct Report {
    std::int64_t total, copied;
  };
  struct Slot {
    PassFile file;
    std::atomic<std::uint8_t> state{kClaimed};
    // Written under mutex_ by Claim, before next_ moves past the slot.
    std::size_t run_begin = 0, run_end = 0;  // the run this file was claimed in
    bool keyed = false;                      // its run's fold keys are in folds_
    // The copy's reports; the worker adds, the pass takes.
    std::mutex reports_mutex;
    std::vector<Report> reports;
    // reports.size(), stored after each report is added: the pass looks
    // here without the lock and takes it only when there are new ones.
    std::atomic<std::size_t> reported{0};
    std::size_t relayed = 0;  // reports already handed to the pass's relay
  };
  // The last claimed file of each fold key, of the runs that meet another
  // run of their folder in flight: open addressing, rebuilt without the
  // files before the turn when half full.
  class FoldTable {
   public:
    // The file last recorded under `key` (kNone: none), and `index` recorded.
    std::size_t Exchange(std::uint64_t key, std::size_t index, std::size_t turn, std::size_t window);

   private:
    struct Entry {
      std::uint64_t key = 0;
      std::size_t index = kNone;
    };
    std::vector<Entry> entries_;
    std::size_t used_ = 0;
  };

  // What a worker keeps of the run it handles: its end, which Sized may
  // bring forward, and the bytes of its copies so far.
  struct alignas(64) WorkerRun {
    std::size_t end = 0;
    std::int64_t bytes = 0;
  };

  Slot& SlotOf(std::size_t index) { return slots_[index % window_]; }
  bool MayClaim() const;
  // Claims the files from next_ on for a worker: one run of one folder, at
  // most `most` files, all within the window, that ends before a file it
  // leaves to the pass. Under mutex_. Returns the end of the run.
  std::size_t Claim(std::size_t most);
  // Claims file `index`, at the claims' front, for the pass; under mutex_.
  void ClaimForPass(std::size_t index);
  // Records the fold keys of the files of [begin, end) from the turn on.
  void KeyRun(std::size_t begin, std::size_t end, std::size_t turn);
  // Sets the paths of the claimed files [begin, end), all of one folder,
  // and prepares them when told to; a worker's are then ready to show.
  void FillPaths(std::size_t begin, std::size_t end, int thread, bool prepare);
  // Until the pass has something to do at file `index`.
  void WaitAt(std::size_t index);
  bool PassMayGo(std::size_t index, std::size_t waits_for);
  // Wakes the pass when it waits for `what` (a file's end, kClaim, kAnything).
  void WakePass(std::size_t what);
  void RingForRoom();
  // Hands the reports not yet relayed to `relay`.
  void RelayReports(Slot& slot, const Relay& relay);
  void Work(int thread);
  // `fresh`: claimed from the list, its paths not set yet; else a rest of
  // a run left by another worker.
  void HandleRun(std::size_t begin, std::size_t end, int thread, bool fresh);
  // After a stop: the rests of runs no one took are left to the pass.
  void AbandonLeftRuns();

  const PathList& files_;
  const std::string source_prefix_, dest_prefix_;
  const std::size_t count_;
  const int workers_count_;
  const Handler handler_;
  const Prepare prepare_;
  const ThreadEnd thread_end_;
  const std::atomic<bool>& stopped_;
  const std::size_t window_;
  // The pass rings for a worker only once this much room is free ahead (or
  // all that is left): a worker woken claims and rings for the next itself,
  // so the pass pays one wake-up for many runs instead of one for each.
  const std::size_t wake_room_;
  std::unique_ptr<Slot[]> slots_;
  std::vector<WorkerRun> runs_;  // by thread; each worker's alone

  std::atomic<std::size_t> turn_{kNone};  // the file the pass takes next; kNone before the first
  std::atomic<std::size_t> next_{0};  // the first file not claimed; moved under mutex_
  // The last file of the batch whose end wakes the pass, kClaim, kWoken or
  // kNotWaiting.
  std::atomic<std::size_t> pass_waits_for_{kNotWaiting};
  std::atomic<std::uint32_t> room_{0};  // rung for the workers: room in the window, or the end
  std::atomic<bool> quit_{false};
  std::size_t woken_at_ = kNone;  // next_ when the pass last rang room_; the pass's alone

  std::mutex mutex_;  // the claims
  // Under mutex_: the last file claimed of each folder of the list, and the
  // fold keys of the runs that met another run of their folder in flight.
  std::vector<std::size_t> last_claimed_;
  FoldTable folds_;
  // Rests of runs that a worker left (Sized): [begin, end), their paths
  // set; taken before anything new is claimed. left_count_ is its size,
  // for a look without the lock.
  std::vector<std::pair<std::size_t, std::size_t>> left_runs_;
  std::atomic<std::size_t> left_count_{0};

  // The pass's alone: the paths of a file at its turn that no one has set
  // yet, and whether Turn showed the slot's paths instead.
  PassFile turn_file_;
  bool turn_in_slot_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace replivo
