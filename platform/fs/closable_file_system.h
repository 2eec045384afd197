// A forwarding file system that can be closed, so that a run which meets the
// disk only through it can be wound down from outside wherever it is, even
// while the engine that runs it is still being built.
//
// While Closed() is true:
// - OpenSearch fails with kCancelledCode, and every search it opened reports
//   no further entry and kCancelledCode as its error, so a walk in progress
//   ends at once at every level and records nothing for the cut folders;
// - MakeFolder, MakeFolderAt and the copies (CopyFile, CopyFileAt and their
//   flushed forms) refuse to start with kCancelledCode (a copy in progress
//   goes on until its own cancel flag ends it);
// - the reading verbs (CheckReadable among them) are forwarded unchanged, and
//   so is Flush: what a stopped run did copy is still made durable.
//
// A subclass says when it is closed (one flag or several) and may change
// further verbs; one that changes copies overrides ForwardCopy and calls this
// class's to keep the refusal.
//
// Threads: every member may be called from any thread; Closed() must be
// cheap, lock-free and never wait, as every entry of a search asks it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fs/file_system_wrapper.h"

namespace replivo::fs {

class ClosableFileSystem : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;

  virtual bool Closed() const = 0;

  std::unique_ptr<DirectorySearch> OpenSearch(const std::string& folder, int& error) override;

 protected:
  int ForwardMakeFolder(const Place& place) override;
  int ForwardCopy(const CopyRequest& copy) override;
};

}  // namespace replivo::fs
