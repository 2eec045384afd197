// The disk as the settings store sees it: a small file read whole, the file
// replaced in one step, and the folder it goes in made. An interface of its
// own, apart from FileSystem, so that a file system for the trees (a new
// backend, a double, a layer over the real disk) has no settings verbs to
// inherit from anywhere, and a settings store writes only where the
// SettingsDisk it was given writes.
//
// Paths, error codes and threads: as FileSystem's (file_system.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace replivo::fs {

class SettingsDisk {
 public:
  virtual ~SettingsDisk() = default;

  // The whole file, for a file that anything may have been put in the place
  // of: it never waits and never reads past `limit`. Only a regular file of
  // at most `limit` bytes is read; otherwise nullopt with `error`:
  // IsNotFound(error) when nothing is there, kIsFolderCode for a folder,
  // kNotRegularFileCode for a pipe, a device or a socket (none of them is
  // opened in a way that could block, and a pipe's writer never sees a
  // reader), kTooLargeCode for a file larger than `limit`, also one that
  // grows past it while it is read; the system's code for any other
  // failure. Links are followed.
  virtual std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, int& error) = 0;

  // Puts `contents` in the place of the file `path` in one step: written
  // into a new temporary file beside it, flushed to the device, then renamed
  // over it, so that a reader or a crash sees the old file or the new one,
  // never a mix. On POSIX the new file takes the permission bits of the old
  // one. Returns 0 or an error code; on failure `path` is as it was and no
  // temporary file is left.
  virtual int ReplaceFile(const std::string& path, std::string_view contents) = 0;

  // Makes `folder` and the missing folders above it, as
  // FileSystem::MakeFolders does: 0, or the error of the folder that could
  // not be made. For the user's settings folder, made on the first save.
  virtual int MakeSettingsFolder(const std::string& folder) = 0;
};

// The real disk's, the same backend as Default(). One process-wide instance.
SettingsDisk& DefaultSettingsDisk();

}  // namespace replivo::fs
