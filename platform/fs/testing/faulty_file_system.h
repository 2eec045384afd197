// The fault-injecting file system for tests: the real POSIX backend, on real
// folders, whose CopyFile runs the real copy algorithm over system calls a
// test can break (see faulty_posix_calls.h). For faults of the other verbs,
// or a CopyFile that simply returns an error, wrap it (or Default()) in a
// FileSystemWrapper and override the verb.
//
//   fs::FaultyFileSystem disk;
//   disk.calls().FailWritesAfter(4096);             // the disk fills up mid-copy
//   disk.calls().Fail(fs::PosixCall::kRename, EIO);  // every rename fails
//   disk.calls().Fail(fs::PosixCall::kOpenSource, ENOENT, 0, 1);  // the next source is gone
//
// Thread rules: those of FileSystem; faults may be changed from any thread.
#pragma once

#include <memory>

#include "platform/fs/file_system.h"
#include "platform/fs/testing/faulty_posix_calls.h"
#include "platform/fs/testing/file_system_wrapper.h"

namespace replivo::fs {

class FaultyFileSystem final : public FileSystem {
 public:
  FaultyFileSystem();

  // The system calls of CopyFile and their faults.
  FaultyPosixCalls& calls() { return calls_; }

  std::unique_ptr<DirectorySearch> OpenSearch(const std::string& folder, int& error) override;
  Look Info(const std::string& path) override;
  std::unique_ptr<Folder> OpenFolder(const std::string& path, int& error) override;
  Look InfoAt(const Folder& folder, const std::string& name) override;
  int MakeFolder(const std::string& path) override;
  int CopyFile(const std::string& source, const std::string& destination, const CopyProgress& progress,
               const std::atomic<std::int32_t>* cancel) override;

 private:
  FaultyPosixCalls calls_;
  std::unique_ptr<FileSystem> backend_;
};

}  // namespace replivo::fs
