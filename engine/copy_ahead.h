// The copies of the update pass's look-ahead: a few worker threads copy the
// small files that the pass has already decided, a few files ahead of the
// one whose events it fires. The pass keeps everything else on its own
// thread: it decides the files in order, fires every event, and takes each
// copy's outcome at the file's turn, with the progress reports the copy
// made, to hand them to its relay then.
//
// The pass hands out at most kWindow files ahead, and only small ones
// (kAheadMaxSize): a small copy takes well under a millisecond, so its
// reports, relayed at its turn, read as they would have live. A larger file
// the pass copies itself, with live progress, and it decides nothing past
// that file until the copy is over.
//
// A copy ahead polls the pass's cancel flag like any copy, so Stop ends the
// copies in progress too, and the copy's temporary file keeps a cancelled or
// failed copy from leaving anything behind.
//
// Threads: Hand, Take and the destructor are called by the pass's thread
// only; the copy routine runs on the workers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fs/file_system.h"

namespace replivo {

class CopyAhead {
 public:
  // How many files may be handed out and not yet taken.
  static constexpr std::size_t kWindow = 16;
  // Files up to this size may be copied ahead.
  static constexpr std::int64_t kAheadMaxSize = std::int64_t{1} << 20;

  // Copies `source` to `destination`; 0 or an error code.
  using Copy = std::function<int(const std::string& source, const std::string& destination,
                                 const fs::CopyProgress& progress)>;

  using Reports = std::vector<std::pair<std::int64_t, std::int64_t>>;

  // Starts `workers` threads; with none, Enabled() is false and nothing may
  // be handed out.
  CopyAhead(int workers, Copy copy);
  // Lets the copies in progress end (a stopped pass's cancel flag ends them
  // at once), drops those not started, and joins the workers.
  ~CopyAhead();

  CopyAhead(const CopyAhead&) = delete;
  CopyAhead& operator=(const CopyAhead&) = delete;

  bool Enabled() const { return !workers_.empty(); }

  // Queues the copy of file `index`. Indexes rise from call to call, and all
  // files handed out and not yet taken lie within kWindow of each other.
  void Hand(std::size_t index, const std::string& source, const std::string& destination);
  // Waits for the copy of file `index`, handed out earlier, and returns its
  // result; `reports` receives its progress reports, in order.
  int Take(std::size_t index, Reports& reports);

 private:
  enum class State { kFree, kQueued, kCopying, kDone };
  struct Slot {
    State state = State::kFree;
    std::size_t index = 0;
    std::string source, destination;
    int error = 0;
    Reports reports;
  };
  // A waiting pass is woken once a few files are done, not for each one.
  static constexpr std::size_t kBatch = 8;

  Slot& SlotOf(std::size_t index) { return slots_[index % kWindow]; }
  bool Done(std::size_t index) {
    const Slot& slot = SlotOf(index);
    return slot.index == index && slot.state == State::kDone;
  }
  // Whether the waiting pass may go on; under mutex_.
  bool PassMayGo() { return Done(awaited_) && Done(batch_end_); }
  void Work();

  const Copy copy_;
  std::vector<Slot> slots_;

  std::mutex mutex_;
  std::condition_variable pass_wakes_;
  std::condition_variable workers_wake_;
  std::deque<std::size_t> queue_;  // files handed out, not yet started
  bool pass_waiting_ = false;
  std::size_t awaited_ = 0;    // while the pass waits: its file,
  std::size_t batch_end_ = 0;  // and the last one of the batch it waits for
  bool quit_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace replivo
