// The disk as an update element hands it to its engines: every verb goes to
// an inner file system until Shut, after which the disk winds a run down.
//
// Why a layer and not an engine flag: the program's teardown must be able to
// end a run while its engine is still being built, and an engine that is not
// built yet cannot be reached. The scan and the pass only ever meet the disk
// through this object, so closing it reaches them wherever they are.
//
// After Shut the disk is closed as fs::ClosableFileSystem says: searches end
// (open ones report no further entry, with fs::kCancelledCode as their
// error), CopyFile and MakeFolder refuse with fs::kCancelledCode, so a run
// that is being wound down leaves no new folder behind either; a copy
// already in progress goes on until its own cancel flag (the engine's stop)
// ends it; the reading verbs are forwarded unchanged.
//
// CloseForRun closes the disk in the same way for the run being prepared
// (a "Cancel" before the pass); ReopenForRun, at the start of the next run,
// opens it again. Shut is for good.
//
// Threads: every member may be called from any thread; Shut never waits.
#pragma once

#include <atomic>

#include "platform/fs/closable_file_system.h"
#include "platform/fs/file_system.h"

namespace replivo {

class ShutdownFileSystem final : public fs::ClosableFileSystem {
 public:
  explicit ShutdownFileSystem(fs::FileSystem& inner = fs::Default()) : ClosableFileSystem(inner) {}

  // Replaces the inner file system. Only while no engine uses this object.
  void SetInner(fs::FileSystem& inner) { SetTarget(inner); }

  void Shut() { shut_.store(true); }
  bool IsShut() const { return shut_.load(); }
  void CloseForRun() { run_closed_.store(true); }
  void ReopenForRun() { run_closed_.store(false); }
  // Shut, or closed for the run.
  bool Closed() const override { return shut_.load() || run_closed_.load(); }

 private:
  std::atomic<bool> shut_{false};
  std::atomic<bool> run_closed_{false};
};

}  // namespace replivo
