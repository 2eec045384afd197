#include "engine/pass_plan.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "engine/atomic_wait.h"
#include "engine/case_fold.h"
#include "engine/destination_path.h"

namespace replivo {

PassPlan::PassPlan(const PathList& files, std::string source_prefix, std::string dest_prefix, int workers,
                   Handler handler, Prepare prepare, ThreadEnd thread_end, const std::atomic<bool>& stopped)
    : files_(files),
      source_prefix_(std::move(source_prefix)),
      dest_prefix_(std::move(dest_prefix)),
      count_(files.Count()),
      workers_count_(std::clamp(workers, 0, kMostWorkers)),
      handler_(std::move(handler)),
      prepare_(std::move(prepare)),
      thread_end_(std::move(thread_end)),
      stopped_(stopped),
      window_(WindowFor(workers_count_)),
      wake_room_(window_ / 4),
      slots_(std::make_unique<Slot[]>(window_)),
      runs_(static_cast<std::size_t>(workers_count_) + 1) {
  if (workers_count_ > 0) last_claimed_.assign(files.FolderCount(), kNone);
  for (int thread = 1; thread <= workers_count_; ++thread) workers_.emplace_back([this, thread] { Work(thread); });
}

PassPlan::~PassPlan() {
  quit_.store(true);
  room_.fetch_add(1);
  WakeAll(room_);
  for (std::thread& worker : workers_) worker.join();
}

std::size_t PassPlan::WindowFor(int workers) {
  std::size_t window = kWindow;
  while (window < 2 * kRun * static_cast<std::size_t>(std::clamp(workers, 0, kMostWorkers))) window *= 2;
  return window;
}

bool PassPlan::MayClaim() const {
  // Nothing before the pass's first turn: a stop that comes before it then
  // finds no copy started, as in the pass that handles each file in turn.
  const std::size_t turn = turn_.load();
  const std::size_t next = next_.load();
  if (turn == kNone) return false;
  if (left_count_.load() > 0) return true;
  if (next >= count_) return false;
  // A worker waits for room for a whole run, so that it is not woken for
  // every file the pass takes. next_ never passes the window's end.
  return turn + window_ - next >= std::min(kRun, count_ - next);
}

std::size_t PassPlan::FoldTable::Exchange(std::uint64_t key, std::size_t index, std::size_t turn,
                                          std::size_t window) {
  if (entries_.empty()) entries_.resize(window * 8);
  if (used_ * 2 >= entries_.size()) {
    // Only files in flight matter, at most a window of them, all at or
    // past the turn: the rest go.
    std::vector<Entry> kept;
    for (const Entry& entry : entries_) {
      if (entry.index != kNone && entry.index >= turn) kept.push_back(entry);
    }
    std::fill(entries_.begin(), entries_.end(), Entry{});
    used_ = 0;
    for (const Entry& entry : kept) Exchange(entry.key, entry.index, turn, window);
  }
  const std::size_t mask = entries_.size() - 1;
  for (std::size_t at = (key ^ (key >> 29)) & mask;; at = (at + 1) & mask) {
    Entry& entry = entries_[at];
    if (entry.index == kNone) {
      entry = Entry{key, index};
      ++used_;
      return kNone;
    }
    if (entry.key == key) return std::exchange(entry.index, index);
  }
}

void PassPlan::KeyRun(std::size_t begin, std::size_t end, std::size_t turn) {
  const PathList::FolderIndex folder = files_.FolderOf(begin);
  for (std::size_t index = std::max(begin, turn); index < end; ++index) {
    folds_.Exchange(FoldedNameKey(folder, files_.NameOf(index)), index, turn, window_);
  }
}

std::size_t PassPlan::Claim(std::size_t most) {
  const std::size_t begin = next_.load();
  const std::size_t turn = turn_.load();
  std::size_t end = std::min({count_, turn + window_, begin + most, files_.FolderRunEnd(begin)});
  const PathList::FolderIndex folder = files_.FolderOf(begin);
  // Names that fold together need care only where two runs of one folder
  // are in flight at once (files before the turn are done). Most runs meet
  // none, and record no keys; a run that meets one records the keys of
  // that run too, then of its own.
  std::size_t& last = last_claimed_[folder];
  const bool keyed = last != kNone && last >= turn;
  if (keyed && !SlotOf(last).keyed) {
    KeyRun(SlotOf(last).run_begin, last + 1, turn);
    SlotOf(last).keyed = true;
  }
  std::size_t for_pass = kNone;
  for (std::size_t index = begin; keyed && index < end; ++index) {
    // An earlier file of this run is handled before it on this thread, and
    // one before the turn is done.
    const std::size_t earlier = folds_.Exchange(FoldedNameKey(folder, files_.NameOf(index)), index, turn, window_);
    if (earlier != kNone && earlier >= turn && earlier < begin) {
      for_pass = index;
      end = index;
    }
  }
  for (std::size_t index = begin; index < end; ++index) {
    Slot& slot = SlotOf(index);
    slot.run_begin = begin;
    slot.run_end = end;
    slot.keyed = keyed;
    slot.reports.clear();
    slot.reported.store(0, std::memory_order_relaxed);
    slot.relayed = 0;
    slot.state.store(kClaimed, std::memory_order_relaxed);
  }
  if (for_pass != kNone) {
    Slot& slot = SlotOf(for_pass);
    slot.run_begin = for_pass;
    slot.run_end = for_pass + 1;
    slot.keyed = true;
    slot.state.store(kForPass, std::memory_order_relaxed);
  }
  last = for_pass != kNone ? for_pass : end - 1;
  // Publishes the claim: the pass reads the slots without the mutex once it
  // sees next_ past them.
  next_.store(for_pass != kNone ? for_pass + 1 : end);
  return end;
}

void PassPlan::ClaimForPass(std::size_t index) {
  Slot& slot = SlotOf(index);
  slot.run_begin = index;
  slot.run_end = index + 1;
  slot.state.store(kForPass, std::memory_order_relaxed);
  next_.store(index + 1);
}

void PassPlan::FillPaths(std::size_t begin, std::size_t end, int thread, bool prepare) {
  std::string prefix;
  files_.PrefixOf(files_.FolderOf(begin), prefix);
  for (std::size_t index = begin; index < end; ++index) {
    Slot& slot = SlotOf(index);
    PassFile& file = slot.file;
    file.source.assign(prefix).append(files_.NameOf(index));
    DestinationPath(file.source, source_prefix_, dest_prefix_, file.destination);
    file.index = index;
    file.copy = file.replaced = file.copied = false;
    file.size = -1;
    file.error = 0;
    if (prepare && prepare_) prepare_(file, thread);
    // Only the claimer writes the state of a file it has not yet published.
    if (slot.state.load(std::memory_order_relaxed) == kClaimed) slot.state.store(kReady);
  }
}

void PassPlan::WakePass(std::size_t what) {
  std::size_t waits_for = pass_waits_for_.load();
  if (waits_for == kNotWaiting || waits_for == kWoken || (what != kAnything && what != waits_for)) return;
  if (pass_waits_for_.compare_exchange_strong(waits_for, kWoken)) WakeOne(pass_waits_for_);
}

void PassPlan::RingForRoom() {
  room_.fetch_add(1);
  WakeOne(room_);
}

bool PassPlan::PassMayGo(std::size_t index, std::size_t waits_for) {
  // A file no worker has claimed yet: one will, unless stopped.
  if (waits_for == kClaim) return index < next_.load() || stopped_.load();
  // Go on once the file at the turn and the rest of its batch are done, or
  // as soon as the first one not done has reports to relay.
  for (std::size_t i = index; i <= waits_for; ++i) {
    const Slot& slot = SlotOf(i);
    const std::uint8_t state = slot.state.load();
    if (state == kDone || state == kAbandoned) continue;
    return slot.reported.load() > slot.relayed;
  }
  return true;
}

void PassPlan::WaitAt(std::size_t index) {
  const std::size_t waits_for =
      index < next_.load() ? std::min(SlotOf(index).run_end, index + kBatch) - 1 : kClaim;
  for (;;) {
    pass_waits_for_.store(waits_for);
    if (PassMayGo(index, waits_for)) break;
    WaitWhile(pass_waits_for_, waits_for);
  }
  pass_waits_for_.store(kNotWaiting);
}

void PassPlan::RelayReports(Slot& slot, const Relay& relay) {
  if (slot.reported.load() == slot.relayed) return;
  std::vector<Report> reports;
  {
    std::lock_guard lock(slot.reports_mutex);
    reports.assign(slot.reports.begin() + static_cast<std::ptrdiff_t>(slot.relayed), slot.reports.end());
    slot.relayed = slot.reports.size();
  }
  for (const Report& report : reports) relay(report.total, report.copied);
}

const PassFile& PassPlan::Turn(std::size_t index) {
  turn_.store(index);
  Slot& slot = SlotOf(index);
  if (workers_count_ == 0) {
    {
      // No one else claims anything: no lock is contended.
      std::lock_guard lock(mutex_);
      ClaimForPass(index);
    }
    FillPaths(index, index + 1, 0, /*prepare=*/true);
    turn_in_slot_ = true;
    return slot.file;
  }
  // One ring for each claim, once a quarter of the window is free: the
  // worker woken claims (next_ moves) and rings for the next one itself
  // while there is room.
  const std::size_t next = next_.load();
  if (next < count_ && next != woken_at_ && index + window_ - next >= std::min(wake_room_, count_ - next)) {
    woken_at_ = next;
    RingForRoom();
  }
  turn_in_slot_ = true;
  if (index < next_.load()) {
    const std::uint8_t state = slot.state.load();
    if (state == kForPass) {
      FillPaths(index, index + 1, 0, /*prepare=*/true);
      return slot.file;
    }
    if (state != kClaimed) return slot.file;
  }
  // Not claimed yet, or its worker has not set its paths yet: the paths for
  // the pass's events, worked out here.
  turn_in_slot_ = false;
  files_.Get(index, turn_file_.source);
  DestinationPath(turn_file_.source, source_prefix_, dest_prefix_, turn_file_.destination);
  if (prepare_) prepare_(turn_file_, 0);
  return turn_file_;
}

const PassFile& PassPlan::Take(std::size_t index, const Relay& relay) {
  Slot& slot = SlotOf(index);
  for (;;) {
    if (index >= next_.load() && stopped_.load()) {
      // After a stop no worker claims another file; the pass does the one
      // at its turn itself.
      std::lock_guard lock(mutex_);
      if (index == next_.load()) ClaimForPass(index);
    }
    if (index < next_.load()) {
      const std::uint8_t state = slot.state.load();
      if (state == kForPass || state == kAbandoned) {
        // Its turn has been prepared already; an abandoned file's worker
        // has set its paths.
        if (state == kForPass && !turn_in_slot_) FillPaths(index, index + 1, 0, /*prepare=*/false);
        // Every file before it is done: no earlier name of its fold is in
        // flight, and no worker touches it.
        handler_(slot.file, 0, relay);
        return slot.file;
      }
      // Every report comes before the end it belongs to.
      RelayReports(slot, relay);
      if (state == kDone) return slot.file;
    }
    WaitAt(index);
  }
}

void PassPlan::Work(int thread) {
  for (;;) {
    const std::uint32_t rung = room_.load();
    if (quit_.load() || stopped_.load()) break;
    if (!MayClaim()) {
      WaitWhile(room_, rung);
      continue;
    }
    std::size_t begin = 0, end = 0;
    bool more = false, fresh = true;
    {
      std::lock_guard lock(mutex_);
      if (!MayClaim()) continue;
      if (!left_runs_.empty()) {
        // The earliest rest first: the pass waits for it soonest.
        const auto earliest = std::min_element(left_runs_.begin(), left_runs_.end());
        std::tie(begin, end) = *earliest;
        left_runs_.erase(earliest);
        left_count_.store(left_runs_.size());
        fresh = false;
      } else {
        begin = next_.load();
        end = Claim(kRun);
      }
      more = MayClaim();
    }
    if (more) RingForRoom();
    // The pass may wait at the first of these for someone to claim it.
    if (fresh) WakePass(kClaim);
    HandleRun(begin, end, thread, fresh);
  }
  AbandonLeftRuns();
  // The pass may wait for a file that nobody is going to claim now.
  WakePass(kAnything);
  if (thread_end_) thread_end_(thread);
}

void PassPlan::AbandonLeftRuns() {
  // Their paths are set; the pass handles each at its turn.
  std::lock_guard lock(mutex_);
  for (const auto& [begin, end] : left_runs_) {
    for (std::size_t index = begin; index < end; ++index) SlotOf(index).state.store(kAbandoned);
  }
  left_runs_.clear();
  left_count_.store(0);
}

void PassPlan::Sized(const PassFile& file, int thread) {
  if (thread <= 0 || thread > workers_count_) return;
  WorkerRun& run = runs_[static_cast<std::size_t>(thread)];
  run.bytes += std::max<std::int64_t>(file.size, 0);
  if (run.bytes < kRunBytes || file.index + 1 >= run.end || stopped_.load()) return;
  {
    std::lock_guard lock(mutex_);
    left_runs_.emplace_back(file.index + 1, run.end);
    left_count_.store(left_runs_.size());
  }
  run.end = file.index + 1;
  RingForRoom();
}

void PassPlan::HandleRun(std::size_t begin, std::size_t end, int thread, bool fresh) {
  if (begin == end) return;  // its only file was left to the pass
  if (fresh) FillPaths(begin, end, thread, /*prepare=*/true);
  WorkerRun& run = runs_[static_cast<std::size_t>(thread)];
  run.end = end;
  run.bytes = 0;
  // Sized may bring the run's end forward while a file is handled.
  for (std::size_t index = begin; index < run.end; ++index) {
    Slot& slot = SlotOf(index);
    // No new file once stopped; the pass handles the one at its turn.
    const bool go = !quit_.load() && !stopped_.load();
    if (go) {
      handler_(slot.file, thread, [this, &slot](std::int64_t total, std::int64_t copied) {
        {
          std::lock_guard lock(slot.reports_mutex);
          slot.reports.push_back(Report{total, copied});
          slot.reported.store(slot.reports.size());
        }
        // The last report is followed by the file's end, which wakes the
        // pass anyway.
        if (copied < total) WakePass(kAnything);
      });
    }
    slot.state.store(go ? kDone : kAbandoned);
    // The pass waits for the end of a claimed run; the last file of a run
    // cut short may end after the rest that another worker took.
    WakePass(index + 1 == run.end && run.end < end ? kAnything : index);
  }
}

}  // namespace replivo
