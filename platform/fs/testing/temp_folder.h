// Small helpers for tests on real folders, shared by the test folders of
// every layer: a temporary folder removed at the end, file contents, times
// and modes, a listing of a tree, and a snapshot of a folder to show that a
// failed copy changed nothing.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "platform/fs/testing/remove_tree.h"

namespace replivo::fs::test {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes. `prefix` starts the folder's name, so that a
// folder left behind by a crashed test tells which tests made it. Defined
// here, so that a header-only helper elsewhere can build on it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "replivo-fs") {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
    }
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code failed;
    std::filesystem::remove_all(path_, failed);
    // Paths past PATH_MAX, or folders a test made unreadable.
    if (failed) RemoveTreeAnyLength(path_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's path, without a trailing separator.
  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// `size` bytes that differ with position and seed, so that a shifted,
// repeated or truncated copy never compares equal.
std::string Pattern(std::size_t size, std::uint32_t seed = 1);

// Writes `content` to `path`; its folder must be there.
void WriteFile(const std::string& path, const std::string& content);
// Writes `content` to `path`, creating the missing folders above it.
void WriteFileMakingFolders(const std::string& path, const std::string& content);
// The content of `path`; a test failure when it cannot be read.
std::string ReadFile(const std::string& path);
// The content of `path`, or "" when there is no such file.
std::string ContentOf(const std::string& path);
// Makes one folder; the folder above it must be there.
void MakeFolder(const std::string& path);
// Makes `path` and every missing folder above it.
void MakeFolders(const std::string& path);
// Whether anything, a dangling link included, is at `path`.
bool Exists(const std::string& path);
// Sets the modification time (and the access time, to the same value) of
// `path`, or of what it links to when `follow_links` is set.
void SetModificationTime(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds,
                         bool follow_links = false);
struct stat StatOf(const std::string& path);
// Writes `size` bytes of varied content to `path`, creating the missing
// folders above it, a megabyte at a time.
void WriteLargeFile(const std::string& path, std::size_t size);

// Every entry below `folder`, relative to it, sorted. Links are listed as
// they are, never walked into; folders are listed, ending in "/", when
// `with_folders` is set.
std::vector<std::string> TreeOf(const std::string& folder, bool with_folders = false);

// What a folder holds, one level deep: every name with its kind, content
// (for files), mode and modification time.
struct EntryState {
  std::string kind;  // "file", "folder", "link" or "other"
  std::string content;
  mode_t mode = 0;
  std::int64_t mtime_ns = 0;
  friend bool operator==(const EntryState&, const EntryState&) = default;
};
using FolderState = std::map<std::string, EntryState>;
FolderState SnapshotOf(const std::string& folder);
std::ostream& operator<<(std::ostream& out, const EntryState& state);

}  // namespace replivo::fs::test
