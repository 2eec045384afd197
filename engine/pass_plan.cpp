#include "engine/pass_plan.h"

#include <algorithm>
#include <utility>

#include "engine/case_fold.h"
#include "engine/destination_path.h"

namespace replivo {

PassPlan::PassPlan(const PathList& files, std::string source_prefix, std::string dest_prefix, int workers,
                   Handler handler, Prepare prepare, ThreadEnd thread_end, const std::atomic<bool>& stopped)
    : files_(files),
      source_prefix_(std::move(source_prefix)),
      dest_prefix_(std::move(dest_prefix)),
      count_(files.Count()),
      handler_(std::move(handler)),
      prepare_(std::move(prepare)),
      thread_end_(std::move(thread_end)),
      stopped_(stopped),
      slots_(std::make_unique<Slot[]>(kWindow)) {
  // Room for many windows of claims between two clean-ups of the table.
  std::size_t table = 1;
  while (table < kWindow * 16) table *= 2;
  fold_table_.resize(table);
  for (int thread = 1; thread <= workers; ++thread) workers_.emplace_back([this, thread] { Work(thread); });
}

PassPlan::~PassPlan() {
  {
    std::lock_guard lock(mutex_);
    quit_.store(true);
  }
  workers_wake_.notify_all();
  earlier_done_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool PassPlan::MayClaim() const {
  // Nothing before the pass's first turn: a stop that comes before it then
  // finds no copy started, as in the pass that handles each file in turn.
  const std::size_t next = next_.load();
  if (!begun_.load() || next >= count_) return false;
  // A worker waits for room for a whole run, so that it is not woken for
  // every file the pass takes.
  const std::size_t room = turn_.load() + kWindow - next;
  return room >= std::min({kRun, kWindow, count_ - next});
}

namespace {

// The key of a name folded, within one folder of the list.
std::uint64_t FoldKey(PathList::FolderIndex folder, std::string_view name, std::string& folded) {
  std::uint64_t hash = 0xcbf29ce484222325ULL ^ (std::uint64_t{folder} * 0x9e3779b97f4a7c15ULL);
  const auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  };
  // A byte at a time for ASCII, so that an ordinary name costs no allocation.
  for (std::size_t at = 0; at < name.size(); ++at) {
    unsigned char byte = static_cast<unsigned char>(name[at]);
    if (byte >= 0x80) {
      folded.clear();
      AppendFolded(name.substr(at), folded);
      for (const char c : folded) mix(static_cast<unsigned char>(c));
      return hash;
    }
    if (byte >= 'A' && byte <= 'Z') byte += 32;
    mix(byte);
  }
  return hash;
}

}  // namespace

std::size_t PassPlan::FoldAfter(std::uint64_t key, std::size_t index) {
  if (fold_used_ * 2 >= fold_table_.size()) {
    // Only files in flight matter, and there are at most a window of them,
    // all at or past the turn. Those before it go; the others stay, done or
    // not (a match tells which), so that no slot of another thread is read.
    const std::size_t turn = turn_.load();
    std::vector<FoldEntry> kept;
    for (const FoldEntry& entry : fold_table_) {
      if (entry.index != kNone && entry.index >= turn) kept.push_back(entry);
    }
    std::fill(fold_table_.begin(), fold_table_.end(), FoldEntry{});
    fold_used_ = 0;
    for (const FoldEntry& entry : kept) FoldAfter(entry.key, entry.index);
  }
  const std::size_t mask = fold_table_.size() - 1;
  for (std::size_t at = (key ^ (key >> 29)) & mask;; at = (at + 1) & mask) {
    FoldEntry& entry = fold_table_[at];
    if (entry.index == kNone) {
      entry = FoldEntry{key, index};
      ++fold_used_;
      return kNone;
    }
    if (entry.key == key) {
      const std::size_t last = entry.index;
      entry.index = index;
      return Finished(last) ? kNone : last;
    }
  }
}

std::size_t PassPlan::Claim(std::size_t most) {
  const std::size_t begin = next_.load();
  const std::size_t folder_end = files_.FolderRunEnd(begin);
  const std::size_t end = std::min({count_, turn_.load() + kWindow, begin + most, folder_end});
  const PathList::FolderIndex folder = files_.FolderOf(begin);
  // Names that fold together wait for each other only across runs: one
  // thread handles the files of a run in order. A run that holds a whole
  // folder (most do) has no earlier run to wait for and no later one that
  // waits for it, and with no workers every earlier file is done anyway.
  const bool whole_folder = (begin == 0 || files_.FolderOf(begin - 1) != folder) && end == folder_end;
  const bool folds_across_runs = !workers_.empty() && !whole_folder;
  for (std::size_t index = begin; index < end; ++index) {
    Slot& slot = SlotOf(index);
    slot.index = index;
    slot.run_end = end;
    slot.by_pass = false;
    slot.reports.clear();
    slot.reported.store(0, std::memory_order_relaxed);
    slot.relayed = 0;
    slot.live.store(false, std::memory_order_relaxed);
    slot.paths_ready.store(false, std::memory_order_relaxed);
    slot.after = folds_across_runs ? FoldAfter(FoldKey(folder, files_.NameOf(index), folded_), index) : kNone;
    slot.state.store(kClaimed, std::memory_order_relaxed);
  }
  // Publishes the claim: the pass reads the slots without the mutex once it
  // sees next_ past them.
  next_.store(end);
  return end;
}

void PassPlan::FillPaths(std::size_t begin, std::size_t end, int thread, bool prepare) {
  std::string prefix;
  files_.PrefixOf(files_.FolderOf(begin), prefix);
  for (std::size_t index = begin; index < end; ++index) {
    PassFile& file = SlotOf(index).file;
    file.source.assign(prefix).append(files_.NameOf(index));
    DestinationPath(file.source, source_prefix_, dest_prefix_, file.destination);
    file.index = index;
    file.copy = file.replaced = file.copied = false;
    file.size = -1;
    file.error = 0;
    if (prepare && prepare_) prepare_(file, thread);
    SlotOf(index).paths_ready.store(true);
  }
}

bool PassPlan::PassMayGo(std::size_t index) {
  // A file no worker has claimed yet: one will, unless stopped.
  if (index >= next_.load()) return stopped_.load();
  // Go on once the file at the turn and the rest of its run (at most a
  // batch) are done, or as soon as the first one not done has live reports
  // to relay.
  const std::size_t end = pass_target_.load() + 1;
  for (std::size_t i = index; i < end; ++i) {
    if (Finished(i)) continue;
    Slot& slot = SlotOf(i);
    if (!slot.live.load()) return false;
    std::lock_guard lock(slot.reports_mutex);
    return slot.reports.size() > slot.relayed;
  }
  return true;
}

void PassPlan::Finish(Slot& slot, State state) {
  slot.state.store(state);
  if (waiting_for_earlier_.load() > 0) {
    std::lock_guard lock(mutex_);
    earlier_done_.notify_all();
  }
  if (pass_waiting_.load() && pass_target_.load() == slot.index) {
    std::lock_guard lock(mutex_);
    pass_wakes_.notify_one();
  }
}

void PassPlan::WaitForEarlier(const Slot& slot) {
  if (slot.after == kNone) return;
  // Under the mutex: the earlier file's slot may be claimed again meanwhile.
  std::unique_lock lock(mutex_);
  waiting_for_earlier_.fetch_add(1);
  earlier_done_.wait(lock, [&] { return quit_.load() || Finished(slot.after); });
  waiting_for_earlier_.fetch_sub(1);
}

void PassPlan::RelayReports(Slot& slot, const Relay& relay) {
  if (slot.reported.load() == slot.relayed) return;
  std::vector<Report> reports;
  {
    std::lock_guard lock(slot.reports_mutex);
    if (slot.relayed == slot.reports.size()) return;
    reports.assign(slot.reports.begin() + static_cast<std::ptrdiff_t>(slot.relayed), slot.reports.end());
    slot.relayed = slot.reports.size();
  }
  for (const Report& report : reports) relay(report.total, report.copied);
}

const PassFile& PassPlan::Turn(std::size_t index) {
  turn_.store(index);
  if (!begun_.load()) {
    std::lock_guard lock(mutex_);
    begun_.store(true);
  }
  if (workers_.empty()) {
    {
      // No one else claims anything: no lock is contended.
      std::lock_guard lock(mutex_);
      Claim(1);
      SlotOf(index).by_pass = true;
    }
    FillPaths(index, index + 1, 0);
    return SlotOf(index).file;
  }
  // One wake-up for each claim, once a quarter of the window is free: the
  // worker woken claims (next_ moves) and wakes the next one itself while
  // there is room. next_ never passes the window's end, so the room is
  // never negative.
  const std::size_t next = next_.load();
  if (workers_waiting_.load() > 0 && next != woken_at_ && index + kWindow - next >= std::min(kWakeRoom, count_ - next) &&
      MayClaim()) {
    woken_at_ = next;
    std::lock_guard lock(mutex_);
    workers_wake_.notify_one();
  }
  if (index < next_.load() && SlotOf(index).paths_ready.load()) return SlotOf(index).file;
  // Not claimed yet: the paths for the file's turn, worked out here.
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
      if (index == next_.load()) {
        Claim(1);
        slot.by_pass = true;
      }
    }
    if (index < next_.load()) {
      const std::uint8_t state = slot.state.load();
      if (slot.by_pass || state == kAbandoned) {
        // Nobody else has it: handled here, with live progress. Every file
        // before it is done, so no earlier name of its fold is in flight.
        slot.by_pass = false;
        // Its turn has been prepared already.
        if (!slot.paths_ready.load()) FillPaths(index, index + 1, 0, /*prepare=*/false);
        slot.state.store(kClaimed);
        handler_(slot.file, 0, relay);
        slot.state.store(kDone);
        return slot.file;
      }
      // Every report comes before the end it belongs to.
      RelayReports(slot, relay);
      if (state == kDone) {
        RelayReports(slot, relay);
        return slot.file;
      }
    }
    std::unique_lock lock(mutex_);
    const std::size_t next = next_.load();
    pass_target_.store(index < next ? std::min(SlotOf(index).run_end, index + kBatch) - 1 : kNone);
    pass_waiting_.store(true);
    pass_wakes_.wait(lock, [&] { return PassMayGo(index); });
    pass_waiting_.store(false);
  }
}

void PassPlan::Work(int thread) {
  WorkUntilTheEnd(thread);
  if (thread_end_) thread_end_(thread);
}

void PassPlan::WorkUntilTheEnd(int thread) {
  for (;;) {
    std::unique_lock lock(mutex_);
    workers_waiting_.fetch_add(1);
    workers_wake_.wait(lock, [this] { return quit_.load() || stopped_.load() || MayClaim(); });
    workers_waiting_.fetch_sub(1);
    if (quit_.load() || stopped_.load()) {
      // The pass may wait for a file that nobody is going to claim now.
      if (pass_waiting_.load()) pass_wakes_.notify_one();
      return;
    }
    const std::size_t begin = next_.load();
    const std::size_t end = Claim(kRun);
    if (workers_waiting_.load() > 0 && MayClaim()) workers_wake_.notify_one();
    // The pass may wait at the first of these for someone to claim it.
    if (pass_waiting_.load() && pass_target_.load() == kNone) pass_wakes_.notify_one();
    lock.unlock();
    FillPaths(begin, end, thread);
    for (std::size_t index = begin; index < end; ++index) {
      Slot& slot = SlotOf(index);
      WaitForEarlier(slot);
      // No new file once stopped; the pass handles the one at its turn.
      if (quit_.load() || stopped_.load()) {
        Finish(slot, kAbandoned);
        continue;
      }
      handler_(slot.file, thread, [this, &slot](std::int64_t total, std::int64_t copied) {
        {
          std::lock_guard report_lock(slot.reports_mutex);
          slot.reports.push_back(Report{total, copied});
          slot.reported.store(slot.reports.size());
        }
        // The last report is followed by the file's end, which wakes the
        // pass anyway.
        if (copied < total) {
          slot.live.store(true);
          // Rare (a copy of more than one chunk): a wake-up for nothing costs little.
          if (pass_waiting_.load()) {
            std::lock_guard lock(mutex_);
            pass_wakes_.notify_one();
          }
        }
      });
      Finish(slot, kDone);
    }
  }
}

}  // namespace replivo
