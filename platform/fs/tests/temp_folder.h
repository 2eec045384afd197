// Small helpers for tests on real folders: a temporary folder removed at the
// end, file contents, times and modes, and a snapshot of a folder to show
// that a failed copy changed nothing.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>

namespace replivo::fs::test {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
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

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
void MakeFolder(const std::string& path);
void SetModificationTime(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds);
struct stat StatOf(const std::string& path);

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
