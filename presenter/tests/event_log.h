// Records every event of an engine as one line, in firing order, the way the
// terminal command's --events stream names them ("start", "progress 5",
// "file-names From - ...", ...). Firing may come from several threads.
//
// The handlers share the record with the log rather than pointing at it: the
// engine fires OnError once more when it is destroyed, and a test may well
// declare its log after its engine, so the log can be gone by then.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "presenter/replivo.h"

namespace replivo::test {

class EventLog {
 public:
  // Binds all seven events of `engine`; `file_names` and `copy_progress` can
  // be left unbound, since binding them changes what the pass does.
  void Bind(TReplivo& engine, bool file_names = true, bool copy_progress = true);

  std::vector<std::string> Lines() const;
  // Only the lines that begin with `kind` + " " (or equal `kind`).
  std::vector<std::string> Lines(const std::string& kind) const;
  // The threads that fired "end", in order.
  std::vector<std::thread::id> EndThreads() const;
  void Add(std::string line);

 private:
  struct Record {
    void Add(std::string line, bool is_end = false);

    mutable std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::thread::id> end_threads;
  };

  std::shared_ptr<Record> record_ = std::make_shared<Record>();
};

}  // namespace replivo::test
