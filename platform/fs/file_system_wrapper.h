// A FileSystem that forwards every verb to another one, so that a test
// overrides just the verb it wants to break:
//
//   class NoSpace : public fs::FileSystemWrapper {
//    public:
//     using FileSystemWrapper::FileSystemWrapper;
//     int CopyFile(const std::string&, const std::string&, const fs::CopyProgress&,
//                  const std::atomic<std::int32_t>*) override { return ENOSPC; }
//   };
//   NoSpace disk(fs::Default());
//
// Info goes to the target in one call, as a backend answers it; a wrapper
// that overrides IsDirectoryAt or LastWriteTime overrides Info as well (or
// calls FileSystem::Info, which asks those two).
//
// Thread rules are those of the target plus whatever the override adds.
#pragma once

#include "platform/fs/file_system.h"

namespace replivo::fs {

class FileSystemWrapper : public FileSystem {
 public:
  // `target` must outlive the wrapper.
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}

  FileSystem& target() { return target_; }

  std::unique_ptr<DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    return target_.OpenSearch(folder, error);
  }
  std::optional<bool> IsDirectoryAt(const std::string& path) override { return target_.IsDirectoryAt(path); }
  std::optional<PathInfo> Info(const std::string& path) override { return target_.Info(path); }
  int MakeFolder(const std::string& path) override { return target_.MakeFolder(path); }
  std::optional<FileTime> LastWriteTime(const std::string& path) override {
    return target_.LastWriteTime(path);
  }
  int CopyFile(const std::string& source, const std::string& destination, const CopyProgress& progress,
               const std::atomic<std::int32_t>* cancel) override {
    return target_.CopyFile(source, destination, progress, cancel);
  }

 private:
  FileSystem& target_;
};

}  // namespace replivo::fs
