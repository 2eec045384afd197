// Records every event of an engine as one line, in firing order, the way the
// terminal command's --events stream names them ("start", "progress 5",
// "file-names From - ...", ...). Firing may come from several threads.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/replivo.h"

namespace replivo::test {

class EventLog {
 public:
  // Binds all six events of `engine`; `file_names` and `copy_progress` can
  // be left unbound, since binding them changes what the pass does.
  void Bind(TReplivo& engine, bool file_names = true, bool copy_progress = true);

  std::vector<std::string> Lines() const;
  // Only the lines that begin with `kind` + " " (or equal `kind`).
  std::vector<std::string> Lines(const std::string& kind) const;
  // The threads that fired "end", in order.
  std::vector<std::thread::id> EndThreads() const;
  void Add(std::string line);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<std::thread::id> end_threads_;
};

}  // namespace replivo::test
