// The helpers for tests on real folders, shared by the test folders of
// every layer: the temporary tree of a test, removed at the end, file
// contents, times and modes, a listing of a tree, and a snapshot of a folder
// to show that a failed copy changed nothing.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/fs/testing/platform_codes.h"
#ifndef _WIN32
#include "platform/fs/testing/remove_tree.h"
#endif

namespace replivo::fs::test {

// A UTF-8 path as std::filesystem takes it. On Windows a plain std::string
// would be read in the ANSI code page; the u8 form is read as UTF-8 there
// and is the same bytes on POSIX.
inline std::filesystem::path FsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
// The other way round.
inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// `path` with each '/' turned into kSeparator, so that a test writes its
// paths one way and they read like the paths the engine builds on every
// platform.
inline std::string Native(std::string path) {
  for (char& c : path) {
    if (c == '/') c = kSeparator;
  }
  return path;
}

// `size` bytes that differ with position and seed, so that a shifted,
// repeated or truncated copy never compares equal.
std::string Pattern(std::size_t size, std::uint32_t seed = 1);

// Writes `content` to `path`, creating the missing folders above it.
void WriteFile(const std::string& path, const std::string& content);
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
// Makes the symbolic link `link` to `target`.
void MakeLink(const std::string& target, const std::string& link);
// Sets the modification time (and the access time, to the same value) of
// `path`, or of what it links to when `follow_links` is set. Windows keeps
// the time to 100 ns.
void SetModificationTime(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds = 0,
                         bool follow_links = false);
// The last-write time of `path` in nanoseconds since the epoch, following
// links; -1 when nothing is there.
std::int64_t MtimeNs(const std::string& path);
#ifndef _WIN32
// The POSIX attributes of `path`, following links.
struct stat StatOf(const std::string& path);
#endif
// Writes `size` bytes of varied content to `path`, creating the missing
// folders above it, a megabyte at a time.
void WriteLargeFile(const std::string& path, std::size_t size);

// Seconds since the epoch of a local time, as the user's clock shows it,
// and of a UTC time.
std::int64_t LocalTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);
std::int64_t UtcTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);

// Every entry below `folder`, relative to it, sorted. Links are listed as
// they are, never walked into; folders are listed, ending in "/", when
// `with_folders` is set.
std::vector<std::string> TreeOf(const std::string& folder, bool with_folders = false);

// The temporary tree of one test: a fresh folder under the system's
// temporary folder, removed with all it holds when the object goes, and
// short helpers to build a user's tree in it and to look at it afterwards.
// Paths given relative to it use '/' and are spelled natively. `prefix`
// starts the folder's name, so that a folder left behind by a crashed test
// tells which tests made it. Defined here, so that a header-only helper
// elsewhere can build on it.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "replivo-test") {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) ADD_FAILURE() << "no temporary folder: " << error.message();
    // A random part besides anything the OS reuses (wine hands out the same
    // small process ids run after run); create_directory refuses a folder
    // that is there already, so two tests never share one.
    std::random_device device;
    std::mt19937_64 random((std::uint64_t{device()} << 32) ^ device());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate = base / FsPath(prefix + "-" + std::to_string(random() % 1'000'000'000));
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = Utf8(candidate);
        return;
      }
      if (error) break;
    }
    ADD_FAILURE() << "cannot make a temporary folder in " << Utf8(base) << ": " << error.message();
  }
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code failed;
    std::filesystem::remove_all(FsPath(path_), failed);
#ifndef _WIN32
    // Paths past PATH_MAX, or folders a test made unreadable.
    if (failed) RemoveTreeAnyLength(path_);
#endif
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's path, without a trailing separator.
  const std::string& path() const { return path_; }
  // The full path of `relative`: path() + kSeparator + Native(relative).
  std::string operator/(const std::string& relative) const { return path_ + kSeparator + Native(relative); }
  std::string Path(const std::string& relative) const { return *this / relative; }

  // Each returns the full path: a file written (its folders made), a file
  // of `size` bytes of varied content, a folder made with those above it.
  std::string Write(const std::string& relative, const std::string& content) const {
    const std::string path = Path(relative);
    WriteFile(path, content);
    return path;
  }
  std::string WriteLarge(const std::string& relative, std::size_t size) const {
    const std::string path = Path(relative);
    WriteLargeFile(path, size);
    return path;
  }
  std::string MakeFolder(const std::string& relative) const {
    const std::string path = Path(relative);
    MakeFolders(path);
    return path;
  }

  // The content of a file, "" when there is none.
  std::string Read(const std::string& relative) const { return ContentOf(Path(relative)); }
  bool Exists(const std::string& relative) const { return test::Exists(Path(relative)); }
  // Every entry below `relative` (files and folders, hidden ones included),
  // as paths relative to it with '/' between names; folders end in '/'.
  std::set<std::string> Entries(const std::string& relative) const {
    const std::vector<std::string> tree = TreeOf(Path(relative), /*with_folders=*/true);
    return std::set<std::string>(tree.begin(), tree.end());
  }

 private:
  std::string path_;
};

// What a folder holds, one level deep: every name with its kind, content
// (for files), mode and modification time.
struct EntryState {
  std::string kind;  // "file", "folder", "link" or "other"
  std::string content;
  std::uint32_t mode = 0;  // the st_mode bits on POSIX, the attributes on Windows
  std::int64_t mtime_ns = 0;
  friend bool operator==(const EntryState&, const EntryState&) = default;
};
using FolderState = std::map<std::string, EntryState>;
FolderState SnapshotOf(const std::string& folder);
std::ostream& operator<<(std::ostream& out, const EntryState& state);

}  // namespace replivo::fs::test
