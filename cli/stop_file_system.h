// The disk as the command hands it to the update core: every verb is
// forwarded to another file system until Shut, after which the disk is
// closed as fs::ClosableFileSystem says (searches end, copies and new
// folders refuse with fs::kCancelledCode, the reading verbs go on).
//
// It is how the command's stop reaches the walk: the core cannot be stopped
// before it is built, and building it is the walk.
//
// Threads: any thread, any time; Shut never waits.
#pragma once

#include <atomic>

#include "platform/fs/closable_file_system.h"
#include "platform/fs/file_system.h"

namespace replivo::cli {

class StopFileSystem final : public fs::ClosableFileSystem {
 public:
  // `target` must outlive this object.
  explicit StopFileSystem(fs::FileSystem& target) : ClosableFileSystem(target) {}

  void Shut() { shut_.store(true); }
  bool IsShut() const { return shut_.load(); }
  bool Closed() const override { return IsShut(); }

 private:
  std::atomic<bool> shut_{false};
};

}  // namespace replivo::cli
