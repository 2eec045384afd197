// A file system held in memory, for the tests whose story needs folders,
// files, times and failures but not a real disk (the engine's pass and its
// threads), so that they run alike on every platform, under wine too:
//
//   fs::test::MemoryFileSystem disk;
//   disk.AddFile(Native("/src/a.txt"), "new", {1'600'000'000, 0});
//   disk.Fail(MemoryFileSystem::Verb::kCopyFile, Native("/src/b.txt"), ENOSPC);
//   TReplivo engine(Native("/src"), Native("/dest"), disk);
//
// What it holds: folders and files (bytes, a last-write time, the size),
// nothing else (no links, no permissions, no devices). Names are compared
// byte for byte, on Windows too. Paths are split at every IsSeparator
// character, so they take the platform's separators as the real backend
// does; repeated and trailing separators do not count, "." and ".." are
// taken lexically, and the empty path or a lone separator is the root.
//
// As the real backends:
// - a look tells "missing" (Look::Missing: kMissingFileCode for the last
//   name, kMissingFolderCode for a folder on the way, kNotFolderCode for a
//   file on the way) from "failed" (Look::Failed, only through an injected
//   fault);
// - a search lists "." and ".." first, then the entries in the order they
//   were made (no sorting), and gives each folder an identity of its own;
// - CopyFile moves the bytes in chunks of ChunkSize(), calls `progress`
//   after each (none for an empty file), asks the cancel flag before each
//   and fails with kCancelledCode when it is raised; the copy keeps the
//   source's time; on any failure the destination is exactly as it was,
//   and a source written to meanwhile fails the copy with
//   kSourceChangedCode;
// - MakeFolder makes one folder, kExistsCode when something is there.
// ReadWholeFile and the settings file's verbs (settings_disk.h: ReadSmallFile,
// ReplaceFile, MakeSettingsFolder) work in memory too, so that a settings
// store can be given this disk.
//
// Faults: Fail makes every call of a verb at a path fail with a code,
// until Heal or ClearFaults; a copy fails when its source or its
// destination carries the fault, at once or, with FailCopyAfter, after
// moving some bytes. Times: what is written without a time of its own takes
// the clock's, which stands still until Tick moves it on.
//
// Threads: every member may be called from any thread (one mutex guards
// the tree); a copy holds it only to look at and to write its ends, never
// while it calls `progress`.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fs/file_system.h"
#include "platform/fs/settings_disk.h"
#include "platform/fs/testing/platform_codes.h"

namespace replivo::fs::test {

class MemoryFileSystem final : public FileSystem, public SettingsDisk {
 public:
  enum class Verb : std::uint8_t {
    kOpenSearch,
    kInfo,  // InfoAt too, at the joined path
    kOpenFolder,
    kMakeFolder,
    kCopyFile,  // CopyFileAt too; a fault at the source or the destination
    kReadWholeFile,
    kReadSmallFile,
    kReplaceFile,
  };

  // Where the clock starts: 2020-01-01 00:00:00 UTC.
  static constexpr FileTime kStart{1'577'836'800, 0};
  static constexpr std::size_t kDefaultChunk = std::size_t{64} << 10;

  MemoryFileSystem();
  ~MemoryFileSystem() override;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // The verbs (file_system.h).
  std::unique_ptr<DirectorySearch> OpenSearch(const std::string& folder, int& error) override;
  Look Info(const std::string& path) override;
  std::unique_ptr<Folder> OpenFolder(const std::string& path, int& error) override;
  Look InfoAt(const Folder& folder, const std::string& name) override;
  int MakeFolder(const std::string& path) override;
  int CopyFile(const std::string& source, const std::string& destination, const CopyProgress& progress,
               const std::atomic<std::int32_t>* cancel) override;
  std::optional<std::string> ReadWholeFile(const std::string& path, int& error) override;
  std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, int& error) override;
  int ReplaceFile(const std::string& path, std::string_view contents) override;
  int MakeSettingsFolder(const std::string& folder) override { return MakeFolders(folder); }

  // Building a tree. Each makes the missing folders above its path (with the
  // clock's time); a file in the way throws std::invalid_argument, which
  // fails the test that built so.

  // Makes the folder `path`.
  void AddFolder(const std::string& path);
  // Writes the file `path`, replacing one that is there: its bytes and its
  // time (the clock's when none is given).
  void AddFile(const std::string& path, std::string content);
  void AddFile(const std::string& path, std::string content, FileTime time);
  // Sets the time of what is at `path`.
  void SetTime(const std::string& path, FileTime time);

  // Looking at the tree, without counting a call and without faults.

  bool Exists(const std::string& path) const;
  // The bytes of the file `path`; nullopt when no file is there.
  std::optional<std::string> ContentOf(const std::string& path) const;
  // The time of what is at `path`; nullopt when nothing is there.
  std::optional<FileTime> TimeOf(const std::string& path) const;
  // Every entry below `folder`, relative to it with '/' between names on
  // every platform, sorted; folders are listed, ending in '/', when
  // `with_folders` is set (as fs::test::TreeOf lists a real folder).
  std::vector<std::string> TreeOf(const std::string& folder, bool with_folders = false) const;

  // Faults and counts.

  // Every call of `verb` at `path` fails with `code` from now on.
  void Fail(Verb verb, const std::string& path, int code);
  // A copy from or to `path` moves `bytes` (in chunks, reported), then fails
  // with `code`.
  void FailCopyAfter(const std::string& path, std::int64_t bytes, int code);
  void Heal(Verb verb, const std::string& path);
  void ClearFaults();
  // The calls of `verb` so far, faulty ones included.
  int Calls(Verb verb) const;

  // Time and chunks.

  FileTime Now() const;
  void Tick(std::int64_t seconds = 1);
  std::size_t ChunkSize() const;
  void SetChunkSize(std::size_t bytes);

 private:
  struct Node;
  struct Found;
  struct Fault {
    int code = 0;
    std::int64_t after_bytes = -1;  // -1: at once
  };
  static constexpr std::size_t kVerbs = 8;

  // The names of `path`, "." and ".." applied.
  static std::vector<std::string> NamesOf(const std::string& path);
  static std::string KeyOf(const std::vector<std::string>& names);

  // An empty folder of its own identity, at the clock's time.
  std::unique_ptr<Node> NewFolder();
  // What is at `names`, or why nothing is. Under the lock.
  Found Find(const std::vector<std::string>& names) const;
  // The folder `names`, made with its missing parents; nullptr when a file
  // is in the way. Under the lock.
  Node* PlaceFolders(const std::vector<std::string>& names);
  // Counts a call of `verb` at `names` and gives its fault, if any. Under the lock.
  const Fault* Enter(Verb verb, const std::vector<std::string>& names);
  Look LookAt(const std::vector<std::string>& names) const;
  // The folder `names` for a verb that opens one (its fault first), or
  // nullptr with `error` set. Under the lock.
  Node* OpenedFolder(Verb verb, const std::vector<std::string>& names, int& error);
  // The folder a file `names` would be written into, or the error that
  // keeps it from being written (kIsFolderCode for a folder in its place).
  Node* WritableFolder(const std::vector<std::string>& names, int& error) const;
  void Write(Node& folder, const std::string& name, std::shared_ptr<const std::string> content, FileTime time);
  Node* Placed(const std::string& path, const char* what);
  // The two reads: the file's bytes, kTooLargeCode past `limit`.
  std::optional<std::string> ReadFile(Verb verb, const std::string& path, std::size_t limit, int& error);

  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  FileTime now_ = kStart;
  std::unique_ptr<Node> root_;  // made from the two above
  std::size_t chunk_ = kDefaultChunk;
  std::map<std::pair<Verb, std::string>, Fault> faults_;
  std::array<int, kVerbs> calls_{};
};

}  // namespace replivo::fs::test
