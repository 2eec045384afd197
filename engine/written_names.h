// The names the update pass has written into each destination folder in
// this run, so that a case-insensitive destination cannot put two source
// files on one destination file unnoticed. A source name that folds onto a
// name written here under another spelling, where the destination look
// finds a file, is the sign; the pass then lists the folder to tell a
// case-insensitive file system (no entry of the exact spelling) from a
// case-sensitive one.
//
// Stored as the index of each file written, in the pass's list, keyed by its
// folder and folded name: a few tens of bytes a file, and nothing at all for
// a run that copies nothing.
//
// Threads: any; Add and OtherSpelling may race, but the plan (pass_plan.h)
// sees to it that two names of one fold are handled in walk order.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/path_list.h"

namespace replivo {

class WrittenNames {
 public:
  explicit WrittenNames(const PathList& files) : files_(files) {}

  // File `index` of the list, at `source`, has been written.
  void Add(std::size_t index, const std::string& source);
  // Whether a file written in this run lies in the folder of `source` under
  // a name that folds onto the name of `source` and is spelled otherwise.
  bool OtherSpelling(const std::string& source);

 private:
  const PathList& files_;
  std::atomic<bool> any_{false};
  std::mutex mutex_;
  std::unordered_multimap<std::uint64_t, std::size_t> written_;
  std::string scratch_;
};

}  // namespace replivo
