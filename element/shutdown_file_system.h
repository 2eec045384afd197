// The disk as an update element hands it to its engines: every verb goes to
// an inner file system until Shut, after which the disk winds a run down.
//
// Why a layer and not an engine flag: the program's teardown must be able to
// end a run while its engine is still being built, and an engine that is not
// built yet cannot be reached. The scan and the pass only ever meet the disk
// through this object, so closing it reaches them wherever they are.
//
// After Shut:
// - OpenSearch fails with ECANCELED, and every search already open reports no
//   further entry and ECANCELED as its error, so a walk in progress winds
//   down at once at every level;
// - CopyFile and CopyFileAt refuse to start with ECANCELED; a copy already
//   in progress goes on until its own cancel flag (the engine's stop) ends it;
// - MakeFolder refuses with ECANCELED, so a run that is being wound down
//   leaves no new folder behind either;
// - the reading verbs are forwarded unchanged.
//
// CloseForRun closes the disk in the same way for the run being prepared
// (a "Cancel" before the pass); ReopenForRun, at the start of the next run,
// opens it again. Shut is for good.
//
// Threads: every member may be called from any thread; Shut never waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/fs/file_system.h"

namespace replivo {

class ShutdownFileSystem final : public fs::FileSystem {
 public:
  explicit ShutdownFileSystem(fs::FileSystem& inner = fs::Default()) : inner_(&inner) {}

  // Replaces the inner file system. Only while no engine uses this object.
  void SetInner(fs::FileSystem& inner) { inner_ = &inner; }

  void Shut() { shut_.store(true); }
  bool IsShut() const { return shut_.load(); }
  void CloseForRun() { run_closed_.store(true); }
  void ReopenForRun() { run_closed_.store(false); }
  // Shut, or closed for the run.
  bool Closed() const { return shut_.load() || run_closed_.load(); }

  std::unique_ptr<fs::DirectorySearch> OpenSearch(const std::string& folder, int& error) override;
  fs::Look Info(const std::string& path) override;
  std::unique_ptr<fs::Folder> OpenFolder(const std::string& path, int& error) override;
  fs::Look InfoAt(const fs::Folder& folder, const std::string& name) override;
  int MakeFolder(const std::string& path) override;
  int CopyFile(const std::string& source, const std::string& destination,
               const fs::CopyProgress& progress, const std::atomic<std::int32_t>* cancel) override;
  int CopyFileAt(const fs::Folder& source_folder, const fs::Folder& dest_folder, const std::string& name,
                 const fs::CopyProgress& progress, const std::atomic<std::int32_t>* cancel) override;

 private:
  fs::FileSystem* inner_;
  std::atomic<bool> shut_{false};
  std::atomic<bool> run_closed_{false};
};

}  // namespace replivo
