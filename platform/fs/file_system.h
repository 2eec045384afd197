// The disk, as the update engine sees it: a few verbs, abstract so that tests
// can put a fault-injecting double in place of the real backend.
//
// Contract shared by every backend:
// - Paths are byte strings. On POSIX they are handed unchanged to the OS; on
//   Windows they are UTF-8, which the backend turns into UTF-16 for the wide
//   calls (long paths included).
// - The separator is kSeparator. IsSeparator tells what else counts as one:
//   nothing on POSIX (a colon or a backslash is an ordinary character of a
//   name there); on Windows '/' too, since users type it.
// - Error codes are the platform's own numbers (errno values on POSIX,
//   GetLastError numbers on Windows). A copy abandoned through its cancel
//   flag fails with kCancelledCode; code above this layer names no other.
// - Every member may be called from any thread; a backend keeps no state
//   between calls except what a DirectorySearch object holds itself.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace replivo::fs {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
// ERROR_REQUEST_ABORTED: what Windows' own copy reports when it is cancelled.
inline constexpr int kCancelledCode = 1235;
#else
inline constexpr char kSeparator = '/';
inline constexpr int kCancelledCode = ECANCELED;
#endif

// Whether `c` separates two names of a path.
constexpr bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

// One entry of a directory search.
struct DirEntry {
  std::string name;           // the bare name, without the folder
  bool is_directory = false;  // true for folders and for links that lead to one
};

// Identity of a folder on disk, so that a walk can tell a folder it already
// stands in (a link to an ancestor) from a new one.
struct FolderId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FolderId&, const FolderId&) = default;
};

// An open directory search. Entries come in the file system's own order,
// including "." and ".." where the OS reports them; nothing is sorted.
class DirectorySearch {
 public:
  virtual ~DirectorySearch() = default;
  // Fills `entry` with the next entry; false when there is none left.
  virtual bool Next(DirEntry& entry) = 0;
  // The identity of the folder being searched.
  virtual FolderId Id() const = 0;
};

// A last-write time as the file system keeps it (seconds and nanoseconds
// since the epoch, UTC).
struct FileTime {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;
};

// What one look at a path tells: whether it is a folder (following links),
// its last-write time, and its size in bytes (-1 when the backend does not
// tell it).
struct PathInfo {
  bool is_directory = false;
  FileTime last_write;
  std::int64_t size = -1;
};

// Called by CopyFile after each chunk: the file's total size and the bytes
// copied so far. The cancel flag, not this routine, stops a copy.
using CopyProgress = std::function<void(std::int64_t total, std::int64_t copied)>;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a search over the entries of `folder` (with or without a trailing
  // separator; an empty path means the root folder). Returns nullptr and
  // sets `error` when the folder cannot be opened.
  virtual std::unique_ptr<DirectorySearch> OpenSearch(const std::string& folder, int& error) = 0;

  // What a path is, following links. nullopt when it cannot be found; the
  // bool is true when it is a folder.
  virtual std::optional<bool> IsDirectoryAt(const std::string& path) = 0;

  // IsDirectoryAt and LastWriteTime from one look at the path; nullopt when
  // it cannot be found. The update pass asks this once per file on each
  // side, so a backend answers it with a single call to the OS; the default
  // asks the two verbs, which keeps doubles that override them consistent.
  virtual std::optional<PathInfo> Info(const std::string& path);

  // Creates one folder whose parent exists. 0 or an error code (EEXIST, on
  // Windows ERROR_ALREADY_EXISTS, when something is there already).
  virtual int MakeFolder(const std::string& path) = 0;

  // The last-write time of a path, following links; nullopt when it cannot
  // be found.
  virtual std::optional<FileTime> LastWriteTime(const std::string& path) = 0;

  // Copies `source` to `destination`, replacing an existing destination
  // file. Returns 0 or an error code. On any failure the destination is left
  // exactly as it was and no stray file is left beside it. `progress` may be
  // empty; `cancel` may be null. The copy keeps the source's last-write time
  // and permission bits. A source that is not a regular file fails without
  // being opened in a way that could block.
  virtual int CopyFile(const std::string& source, const std::string& destination,
                       const CopyProgress& progress, const std::atomic<std::int32_t>* cancel) = 0;

  // The settings file's two verbs: small files read whole and replaced in
  // one step. The defaults go to Default(), so that a double that has no
  // business with them reaches the real disk.

  // The whole file as bytes. nullopt, with `error` set, when it cannot be
  // read (IsNotFound(error) when there is no such file; a folder of that
  // name is an error of another kind).
  virtual std::optional<std::string> ReadWholeFile(const std::string& path, int& error);

  // Puts `contents` in the place of the file `path` in one step: written
  // into a new temporary file beside it, flushed to the device, then renamed
  // over it, so that a reader or a crash sees the old file or the new one,
  // never a mix. On POSIX the new file takes the permission bits of the old
  // one. Returns 0 or an error code; on failure `path` is as it was and no
  // temporary file is left.
  virtual int ReplaceFile(const std::string& path, std::string_view contents);

  // Helpers written once over the verbs above.

  // True only when the path exists and is a folder.
  bool FolderExists(const std::string& path);
  // True only when the path exists and is not a folder.
  bool FileExists(const std::string& path);
  // Creates `path` and every missing parent, outermost first. When a parent
  // cannot be created, the folders below it are not attempted. An empty path
  // (the root, once a trailing separator is dropped) counts as existing.
  // Returns true when the folder exists afterwards.
  bool MakeFolders(const std::string& path);
};

// The real disk of this platform. One process-wide instance.
FileSystem& Default();

// `path` with one trailing separator, added when it has none.
std::string WithTrailingSeparator(std::string path);
// Everything up to and including the last separator; empty when there is none.
std::string_view ParentPart(std::string_view path);
// Whether `path` holds a separator anywhere.
bool HasSeparator(std::string_view path);

// Whether an error code of this layer says that the path does not exist
// (ENOENT; ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND on Windows).
bool IsNotFound(int error);

}  // namespace replivo::fs
