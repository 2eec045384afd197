/*
 * Writes each fact of a run as a text line in the order told, and keeps whole records of the files
 * started and finished. Each fact's line passes through Add, which counts the calls made off the
 * thread that built the log. Nothing here locks, so calls must not overlap.
 */
#include "engine/tests/fact_log.h"

#include <utility>

namespace replivo::test {
namespace {

// Copies field by field into strings the record owns, so it stays valid after the callback
// returns, whatever the fact's text points into. A field added to File must be set here too, or it
// keeps its default.
FactLog::File Kept(const FileFact& fact) {
  FactLog::File file;
  file.index = fact.index;
  file.source = fact.source;
  file.destination = fact.destination;
  file.relative = fact.relative;
  file.prepared = fact.prepared;
  file.bytes_total = fact.bytes_total;
  file.bytes_copied = fact.bytes_copied;
  file.decision = fact.decision;
  file.size = fact.size;
  file.copied = fact.copied;
  file.error = fact.error;
  file.destination_wide = fact.destination_wide;
  return file;
}

const char* NameOf(Decision decision) {
  switch (decision) {
    case Decision::kNew:
      return "new";
    case Decision::kUpdate:
      return "update";
    case Decision::kNotNewer:
      return "not-newer";
  }
  // Reached only by a value outside the enumerators above.
  return "?";
}

}  // namespace

std::vector<std::string> FactLog::Lines(const std::string& kind) const {
  std::vector<std::string> selected;
  for (const std::string& line : lines) {
    if (line == kind || line.starts_with(kind + " ")) selected.push_back(line);
  }
  return selected;
}

void FactLog::Add(std::string line) {
  if (std::this_thread::get_id() != thread_) ++off_thread;
  lines.push_back(std::move(line));
}

void FactLog::RunStarted() { Add("start"); }

void FactLog::FolderUnread(const std::string& folder, int code) {
  Add("unread " + std::to_string(code) + " " + folder);
}

void FactLog::FileStarted(const FileFact& file) {
  started.push_back(Kept(file));
  Add("file " + std::to_string(file.index) + " " + std::string(file.relative));
}

void FactLog::FileProgress(const FileFact& file) {
  Add("bytes " + std::to_string(file.index) + " " + std::to_string(file.bytes_copied) + "/" +
      std::to_string(file.bytes_total));
}

void FactLog::FileFinished(const FileFact& file) {
  finished.push_back(Kept(file));
  std::string line = NameOf(file.decision) + (" " + std::string(file.relative));
  // The error is tested first, so a failed file never reads as copied or left. With 6 bytes, an
  // up-to-date file gives "not-newer a.txt left 6", and a new one failing with code 5 gives "new
  // a.txt failed 5 6".
  if (file.error != 0) {
    line += " failed " + std::to_string(file.error);
  } else {
    line += file.copied ? " copied" : " left";
  }
  Add(line + " " + std::to_string(file.size) + (file.destination_wide ? " ends" : ""));
}

void FactLog::FilesNotTried(std::uint64_t count, int error) {
  Add("not-tried " + std::to_string(count) + " " + std::to_string(error));
}

void FactLog::FlushStarted() { Add("flush"); }

void FactLog::FlushFinished(int error) { Add("flushed " + std::to_string(error)); }

void FactLog::RunFinished(const PassTotals& told) {
  totals = told;
  Add("end " + std::to_string(told.finished) + " finished, " + std::to_string(told.failed) + " failed, " +
      std::to_string(told.unread_folders) + " unread, " + std::to_string(told.copied) + " copied (" +
      std::to_string(told.copied_bytes) + " bytes)");
}

}  // namespace replivo::test
