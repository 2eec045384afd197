#include "engine/pass_plan.h"

#include <algorithm>
#include <utility>

#include "engine/case_fold.h"
#include "engine/pass_texts.h"

namespace replivo {

PassPlan::PassPlan(const PathList& files, std::string source_prefix, std::string dest_prefix, int workers,
                   Handler handler, const std::atomic<bool>& stopped)
    : files_(files),
      source_prefix_(std::move(source_prefix)),
      dest_prefix_(std::move(dest_prefix)),
      count_(files.Count()),
      handler_(std::move(handler)),
      stopped_(stopped),
      slots_(kWindow) {
  in_flight_.reserve(slots_.size() * 2);
  for (int thread = 1; thread <= workers; ++thread) workers_.emplace_back([this, thread] { Work(thread); });
}

PassPlan::~PassPlan() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  workers_wake_.notify_all();
  earlier_done_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool PassPlan::MayClaim() const {
  // Nothing before the pass's first turn: a stop that comes before it then
  // finds no copy started, as in the pass that handles each file in turn.
  if (!begun_ || next_ >= count_) return false;
  // A worker waits for room for a whole run, so that it is not woken for
  // every file the pass takes.
  const std::size_t room = turn_ + slots_.size() - next_;
  return room >= std::min({kRun, slots_.size(), count_ - next_});
}

std::size_t PassPlan::Claim(std::size_t most) {
  const std::size_t begin = next_;
  const std::size_t end = std::min({count_, turn_ + slots_.size(), begin + most});
  std::size_t index = begin;
  for (; index < end; ++index) {
    files_.Get(index, scratch_);
    Slot& slot = SlotOf(index);
    if (index > begin && fs::ParentPart(scratch_) != fs::ParentPart(SlotOf(begin).file.source)) break;
    slot.file.source.swap(scratch_);
    DestinationPath(slot.file.source, source_prefix_, dest_prefix_, slot.file.destination);
    slot.file.index = index;
    slot.file.copy = slot.file.replaced = slot.file.copied = false;
    slot.file.size = -1;
    slot.file.error = 0;
    slot.state = State::kClaimed;
    slot.index = index;
    slot.reports.clear();
    slot.relayed = 0;
    slot.live = false;
    slot.fold_key = FoldedNameKey(slot.file.source);
    const auto [last, first_of_key] = in_flight_.try_emplace(slot.fold_key, index);
    slot.after = first_of_key ? kNone : last->second;
    last->second = index;
  }
  next_ = index;
  return index;
}

bool PassPlan::PassMayGo() {
  // A file no worker has claimed yet: one will, unless stopped.
  if (turn_ >= next_) return stopped_.load();
  // Go on once the file at the turn and the few claimed after it are done,
  // or as soon as the first one not done has live reports to relay.
  const std::size_t end = std::min(turn_ + kBatch, next_);
  for (std::size_t index = turn_; index < end; ++index) {
    if (Finished(index)) continue;
    const Slot& slot = SlotOf(index);
    return slot.live && slot.reports.size() > slot.relayed;
  }
  return true;
}

void PassPlan::Finish(Slot& slot, State state) {
  slot.state = state;
  const auto found = in_flight_.find(slot.fold_key);
  if (found != in_flight_.end() && found->second == slot.index) in_flight_.erase(found);
  if (waiting_for_earlier_ > 0) earlier_done_.notify_all();
  if (pass_waiting_ && PassMayGo()) pass_wakes_.notify_one();
}

void PassPlan::WaitForEarlier(std::unique_lock<std::mutex>& lock, const Slot& slot) {
  if (slot.after == kNone || Finished(slot.after)) return;
  ++waiting_for_earlier_;
  earlier_done_.wait(lock, [&] { return quit_ || Finished(slot.after); });
  --waiting_for_earlier_;
}

const PassFile& PassPlan::Turn(std::size_t index) {
  std::unique_lock lock(mutex_);
  turn_ = index;
  begun_ = true;
  if (workers_.empty()) {
    Claim(1);
    SlotOf(index).by_pass = true;
    return SlotOf(index).file;
  }
  if (workers_waiting_ > 0 && MayClaim()) workers_wake_.notify_one();
  if (index < next_) return SlotOf(index).file;
  // Not claimed yet: the paths for the pass's events, worked out here.
  files_.Get(index, turn_file_.source);
  DestinationPath(turn_file_.source, source_prefix_, dest_prefix_, turn_file_.destination);
  return turn_file_;
}

const PassFile& PassPlan::Take(std::size_t index, const Relay& relay) {
  std::unique_lock lock(mutex_);
  Slot& slot = SlotOf(index);
  std::vector<Report> reports;
  for (;;) {
    // After a stop no worker claims another file; the pass does the one at
    // its turn itself.
    if (index == next_ && stopped_.load()) {
      Claim(1);
      slot.by_pass = true;
    }
    if (index < next_) {
      if (slot.by_pass || slot.state == State::kAbandoned) {
        // Nobody else has it: handled here, with live progress. Every file
        // before it is done, so no earlier name of its fold is in flight.
        slot.by_pass = false;
        slot.state = State::kClaimed;
        lock.unlock();
        handler_(slot.file, 0, relay);
        lock.lock();
        Finish(slot, State::kDone);
        return slot.file;
      }
      if (slot.relayed < slot.reports.size()) {
        reports.assign(slot.reports.begin() + static_cast<std::ptrdiff_t>(slot.relayed), slot.reports.end());
        slot.relayed = slot.reports.size();
        lock.unlock();
        for (const Report& report : reports) relay(report.total, report.copied);
        lock.lock();
        continue;
      }
      if (slot.state == State::kDone) return slot.file;
    }
    pass_waiting_ = true;
    pass_wakes_.wait(lock, [this] { return PassMayGo(); });
    pass_waiting_ = false;
  }
}

void PassPlan::Work(int thread) {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++workers_waiting_;
    workers_wake_.wait(lock, [this] { return quit_ || stopped_.load() || MayClaim(); });
    --workers_waiting_;
    if (quit_ || stopped_.load()) {
      // The pass may wait for a file that nobody is going to claim now.
      if (pass_waiting_) pass_wakes_.notify_one();
      return;
    }
    const std::size_t begin = next_;
    const std::size_t end = Claim(kRun);
    if (workers_waiting_ > 0 && MayClaim()) workers_wake_.notify_one();
    for (std::size_t index = begin; index < end; ++index) {
      Slot& slot = SlotOf(index);
      WaitForEarlier(lock, slot);
      // No new file once stopped; the pass handles the one at its turn.
      if (quit_ || stopped_.load()) {
        Finish(slot, State::kAbandoned);
        continue;
      }
      lock.unlock();
      handler_(slot.file, thread, [this, &slot](std::int64_t total, std::int64_t copied) {
        std::lock_guard report_lock(mutex_);
        slot.reports.push_back(Report{total, copied});
        // The last report is followed by the file's end, which wakes the
        // pass anyway.
        if (copied < total) {
          slot.live = true;
          if (pass_waiting_ && PassMayGo()) pass_wakes_.notify_one();
        }
      });
      lock.lock();
      Finish(slot, State::kDone);
    }
  }
}

}  // namespace replivo
