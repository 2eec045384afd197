/*
 * Turns an engine's events into text lines, kept in firing order under one mutex. The readers take
 * the same mutex and return copies, so a test may look while other threads still fire. The
 * handlers capture a bare pointer to the log, so it must stay alive as long as the engine can
 * fire.
 */
#include "engine/tests/event_log.h"

namespace replivo::test {

void EventLog::Bind(TReplivo& engine, bool file_names, bool copy_progress) {
  engine.OnStart.Bind([this] { Add("start"); });
  // Bypasses Add so that the line and its thread id go in under one lock; ends fired at once then
  // stand in the same order in both lists.
  engine.OnEnd.Bind([this] {
    std::lock_guard lock(mutex_);
    lines_.push_back("end");
    end_threads_.push_back(std::this_thread::get_id());
  });
  engine.OnProgress.Bind([this](std::int32_t value) { Add("progress " + std::to_string(value)); });
  engine.OnError.Bind([this](const std::string& text) { Add("error " + text); });
  if (file_names) engine.OnFileNames.Bind([this](const std::string& text) { Add("file-names " + text); });
  if (copy_progress) {
    engine.OnCopyProgress.Bind([this](std::int32_t value) { Add("file-progress " + std::to_string(value)); });
  }
}

void EventLog::Add(std::string line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
}

std::vector<std::string> EventLog::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> EventLog::Lines(const std::string& kind) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> selected;
  for (const std::string& line : lines_) {
    if (line == kind || line.starts_with(kind + " ")) selected.push_back(line);
  }
  return selected;
}

std::vector<std::thread::id> EventLog::EndThreads() const {
  std::lock_guard lock(mutex_);
  return end_threads_;
}

}  // namespace replivo::test
