// The sizes of the source files, looked up ahead of the pass on a thread of
// its own, so that the live line knows what the files the pass has not
// reached yet hold (a few big videos at the end of a photo tree) instead of
// guessing them from the files before.
//
// The scan takes the files in the pass's order, from the first, and keeps
// the sum of the sizes it has found. Looking at a file costs the disk about
// what the pass's own look at it costs, so the scan gives up as soon as the
// pass catches up with it: a pass that copies little is faster than the
// scan and has no need of it, and a pass that copies is slow enough for the
// scan to finish well ahead of it.
//
// Threads: the constructor starts the scan; Reached, Found and Stop may be
// called from any thread; the destructor stops and joins it. `files` and
// `disk` must outlive the object, and no one may write `files` meanwhile.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/path_list.h"
#include "platform/fs/file_system.h"

namespace replivo::cli {

class SourceSizes {
 public:
  // The files from the first one on that the scan has looked at, and the
  // sum of their sizes (a file that is gone or cannot be looked at adds 0).
  struct Found {
    std::size_t files = 0;
    std::uint64_t bytes = 0;
  };

  SourceSizes(const PathList& files, fs::FileSystem& disk);
  ~SourceSizes();
  SourceSizes(const SourceSizes&) = delete;
  SourceSizes& operator=(const SourceSizes&) = delete;

  // The pass has reached file `index`: the scan ends when it is not past it.
  void Reached(std::size_t index) { reached_.store(index, std::memory_order_relaxed); }
  Found Sizes() const;
  // Ends the scan at its next file; Sizes stays what it had found.
  void Stop() { stopped_.store(true, std::memory_order_relaxed); }
  // Until the scan has ended (all files looked at, caught up with, or
  // stopped). For tests.
  void Wait();

 private:
  void Scan();

  const PathList& files_;
  fs::FileSystem& disk_;
  std::atomic<std::size_t> reached_{0};
  std::atomic<bool> stopped_{false};
  mutable std::mutex mutex_;
  Found found_;  // under mutex_
  std::thread thread_;
};

}  // namespace replivo::cli
