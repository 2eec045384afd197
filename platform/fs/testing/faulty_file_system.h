// The fault-injecting file system for tests: the real POSIX backend, on real
// folders, whose CopyFile runs the real copy algorithm over system calls a
// test can break (see faulty_posix_calls.h). For faults of the other verbs,
// or a CopyFile that simply returns an error, wrap it (or Default()) in a
// FileSystemWrapper and override the verb (its Forward* member).
//
//   fs::FaultyFileSystem disk;
//   disk.calls().FailWritesAfter(4096);             // the disk fills up mid-copy
//   disk.calls().Fail(fs::PosixCall::kRename, EIO);  // every rename fails
//   disk.calls().Fail(fs::PosixCall::kOpenSource, ENOENT, 0, 1);  // the next source is gone
//
// A run that flushes goes through the same calls: its flushed copies start
// their write-back there (PosixCall::kSyncFileRange) and its flush waits
// there (PosixCall::kSyncfs), so a test counts them or breaks them.
//
// Thread rules: those of FileSystem; faults may be changed from any thread.
#pragma once

#include <memory>

#include "platform/fs/file_system.h"
#include "platform/fs/file_system_wrapper.h"
#include "platform/fs/settings_disk.h"
#include "platform/fs/testing/faulty_posix_calls.h"

namespace replivo::fs {

// The calls and the backend over them, built before the wrapper that
// forwards to the backend.
struct FaultyFileSystemParts {
  FaultyFileSystemParts();
  FaultyPosixCalls calls;
  std::unique_ptr<FileSystem> backend;
  std::unique_ptr<SettingsDisk> settings;
};

// The settings verbs (settings_disk.h) are the backend's over the same calls.
class FaultyFileSystem final : private FaultyFileSystemParts, public FileSystemWrapper, public SettingsDisk {
 public:
  FaultyFileSystem() : FileSystemWrapper(*backend) {}

  // The system calls of CopyFile (and of the settings file's verbs) and
  // their faults.
  FaultyPosixCalls& calls() { return FaultyFileSystemParts::calls; }

  std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, int& error) override {
    return settings->ReadSmallFile(path, limit, error);
  }
  int ReplaceFile(const std::string& path, std::string_view contents) override {
    return settings->ReplaceFile(path, contents);
  }
  int MakeSettingsFolder(const std::string& folder) override { return settings->MakeSettingsFolder(folder); }
};

}  // namespace replivo::fs
