/*
 * Turns each event an engine fires into one line of text in a mutex-guarded record, which the
 * getters copy out whole or filtered by kind. Bind must come before the engine runs, or earlier
 * events are missed.
 */
#include "presenter/tests/event_log.h"

namespace replivo::test {

void EventLog::Bind(TReplivo& engine, bool file_names, bool copy_progress) {
  // Each handler owns a share of the record (see the header).
  const std::shared_ptr<Record> record = record_;
  engine.OnStart.Bind([record] { record->Add("start"); });
  engine.OnEnd.Bind([record] { record->Add("end", /*is_end=*/true); });
  engine.OnFlush.Bind([record] { record->Add("flush"); });
  engine.OnProgress.Bind([record](std::int32_t value) { record->Add("progress " + std::to_string(value)); });
  engine.OnError.Bind([record](const std::string& text) { record->Add("error " + text); });
  if (file_names) {
    engine.OnFileNames.Bind([record](const std::string& text) { record->Add("file-names " + text); });
  }
  if (copy_progress) {
    engine.OnCopyProgress.Bind(
        [record](std::int32_t value) { record->Add("file-progress " + std::to_string(value)); });
  }
}

void EventLog::Record::Add(std::string line, bool is_end) {
  std::lock_guard lock(mutex);
  lines.push_back(std::move(line));
  // Runs on the firing thread, so its own id is the one to keep; a line "end" added through
  // EventLog::Add leaves no id.
  if (is_end) end_threads.push_back(std::this_thread::get_id());
}

void EventLog::Add(std::string line) { record_->Add(std::move(line)); }

std::vector<std::string> EventLog::Lines() const {
  // Held until the returned copy is made, so handlers may still be adding lines.
  std::lock_guard lock(record_->mutex);
  return record_->lines;
}

std::vector<std::string> EventLog::Lines(const std::string& kind) const {
  std::lock_guard lock(record_->mutex);
  std::vector<std::string> selected;
  for (const std::string& line : record_->lines) {
    // The added space keeps kinds whole: "file" does not select "file-names x", while "start",
    // which has no value, matches by equality.
    if (line == kind || line.starts_with(kind + " ")) selected.push_back(line);
  }
  return selected;
}

std::vector<std::thread::id> EventLog::EndThreads() const {
  std::lock_guard lock(record_->mutex);
  return record_->end_threads;
}

}  // namespace replivo::test
