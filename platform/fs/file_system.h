// The disk, as the update engine sees it: a few verbs, abstract so that tests
// can put a fault-injecting double in place of the real backend.
//
// Contract shared by every backend:
// - Paths are byte strings. On POSIX they are handed unchanged to the OS; on
//   Windows they are UTF-8, which the backend turns into UTF-16 for the wide
//   calls. Any length the file system can hold works, also past the OS's
//   limit for one path (PATH_MAX on POSIX, MAX_PATH on Windows).
// - The separator is kSeparator. IsSeparator tells what else counts as one:
//   nothing on POSIX (a colon or a backslash is an ordinary character of a
//   name there); on Windows '/' too, since users type it.
// - Error codes are the platform's own numbers (errno values on POSIX,
//   GetLastError numbers on Windows). Code above this layer names only the
//   layer's named codes below (kCancelledCode, kExistsCode ...), never an
//   errno or a Win32 number.
// - Every member may be called from any thread; a backend keeps no state
//   between calls except what a DirectorySearch or Folder object holds itself.
// - Info is the one look at a path; IsDirectoryAt, LastWriteTime,
//   FolderExists and FileExists are helpers over it, so a double that
//   changes what a path looks like changes Info and InfoAt alone (a
//   FileSystemWrapper: its ForwardInfo).
// - The settings file is not this interface's: its read and replace are
//   SettingsDisk's (settings_disk.h), so that no file system of the trees
//   reaches the settings, nor a settings store the trees' disk.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace replivo::fs {

// The codes that code above this layer may name, each with its meaning on
// both platforms. On Windows each is what Windows itself reports for the
// case, so that a message or an error line reads as the system's own.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
// A copy abandoned through its cancel flag, or a disk closed for the run:
// ERROR_REQUEST_ABORTED, what Windows' own copy reports when cancelled.
inline constexpr int kCancelledCode = 1235;
// Something is at the path already (MakeFolder): ERROR_ALREADY_EXISTS.
inline constexpr int kExistsCode = 183;
// A folder stands where a file is to be written: ERROR_ACCESS_DENIED, what
// Windows reports for writing over a folder.
inline constexpr int kIsFolderCode = 5;
// A name on the path is a file, not a folder: ERROR_DIRECTORY ("the
// directory name is invalid"). Windows itself says ERROR_PATH_NOT_FOUND for
// it, as for a missing folder; the backend's Info tells the two apart, so
// that a dry run can predict the copy's failure.
inline constexpr int kNotFolderCode = 267;
// The source changed while it was copied (the copy was not kept):
// ERROR_RETRY ("a retry should be performed"), Windows' nearest to the
// POSIX "try again"; Windows has no code of its own for it.
inline constexpr int kSourceChangedCode = 1237;
// A step failed without telling why: ERROR_GEN_FAILURE.
inline constexpr int kIoCode = 31;
// A name or value that cannot be stored where it should go:
// ERROR_INVALID_NAME.
inline constexpr int kBadNameCode = 123;
// A pipe, a device or anything else that is no file on a disk, where a file
// is to be read (ReadSmallFile): ERROR_INVALID_PARAMETER, what the copy
// reports for such a source.
inline constexpr int kNotRegularFileCode = 87;
// A file larger than a reader takes (ReadSmallFile): ERROR_FILE_TOO_LARGE.
inline constexpr int kTooLargeCode = 223;
// A folder reached through a link (a junction, a symbolic link) that leads
// outside the folder it must stay below (OpenFolderBeneath):
// ERROR_NOT_SAME_DEVICE, Windows' nearest; what it means is for the
// program's own words to say.
inline constexpr int kOutsideCode = 17;
#else
inline constexpr char kSeparator = '/';
inline constexpr int kCancelledCode = ECANCELED;
inline constexpr int kExistsCode = EEXIST;
inline constexpr int kIsFolderCode = EISDIR;
inline constexpr int kNotFolderCode = ENOTDIR;
// What the POSIX copy reports for a source that changed meanwhile: "try
// again", which is what the user should do.
inline constexpr int kSourceChangedCode = EAGAIN;
inline constexpr int kIoCode = EIO;
inline constexpr int kBadNameCode = EINVAL;
// What the copy reports for a source that is no regular file.
inline constexpr int kNotRegularFileCode = EINVAL;
inline constexpr int kTooLargeCode = EFBIG;
// What openat2 with RESOLVE_BENEATH reports for a path that leaves its
// folder; no copy within one folder gives it otherwise.
inline constexpr int kOutsideCode = EXDEV;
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
// including "." and ".." where the OS reports them; nothing is sorted. The
// search holds the folder open until it is destroyed.
class DirectorySearch {
 public:
  virtual ~DirectorySearch() = default;
  // Fills `entry` with the next entry; false when there is none left, or
  // when reading the folder failed (then Error tells why).
  virtual bool Next(DirEntry& entry) = 0;
  // The identity of the folder being searched.
  virtual FolderId Id() const = 0;
  // After Next returned false: 0 when the listing reached its end, else the
  // error that cut it short (the entries before it were real).
  virtual int Error() const { return 0; }
};

// A last-write time as the file system keeps it (seconds and nanoseconds
// since the epoch, UTC).
struct FileTime {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;
};

// What is at a path: whether it is a folder (following links), its
// last-write time, and its size in bytes (-1 when the backend does not tell
// it).
struct PathInfo {
  bool is_directory = false;
  FileTime last_write;
  std::int64_t size = -1;
};

// The answer of one look. Three outcomes: something is there (`info` says
// what), nothing is there (the path or a folder on it does not exist), or the
// look failed (no permission to search a folder on the path, an I/O error, a
// loop of links ...), when nothing is known about the path. `error` is 0 when
// found, the platform's code otherwise.
//
// Reads like a std::optional<PathInfo> (and converts to one) for callers
// that only ask "is something there".
struct Look {
  enum class Outcome : std::uint8_t { kFound, kMissing, kFailed };

  Outcome outcome = Outcome::kMissing;
  int error = 0;
  PathInfo info;

  static Look Found(const PathInfo& info) { return Look{Outcome::kFound, 0, info}; }
  static Look Missing(int code) { return Look{Outcome::kMissing, code, {}}; }
  static Look Failed(int code) { return Look{Outcome::kFailed, code, {}}; }

  bool found() const { return outcome == Outcome::kFound; }
  bool missing() const { return outcome == Outcome::kMissing; }
  bool failed() const { return outcome == Outcome::kFailed; }

  explicit operator bool() const { return found(); }
  bool has_value() const { return found(); }
  const PathInfo& operator*() const { return info; }
  const PathInfo* operator->() const { return &info; }
  operator std::optional<PathInfo>() const {
    return found() ? std::optional<PathInfo>(info) : std::nullopt;
  }
};

// An open folder, for looks relative to it: a backend answers InfoAt without
// resolving the folder's path again (fstatat on POSIX). The base class holds
// only the path, which is what a double needs. Closed when destroyed.
class Folder {
 public:
  // `path` with or without a trailing separator; empty is the root folder.
  explicit Folder(std::string path);
  virtual ~Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // The folder's path with one trailing separator.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Called by CopyFile after each chunk: the file's total size and the bytes
// copied so far. The cancel flag, not this routine, stops a copy.
using CopyProgress = std::function<void(std::int64_t total, std::int64_t copied)>;

// A run's way of making its copies durable, opened by OpenWriteBack of a file
// system on the run's destination root and handed to that file system's
// flushed copies (CopyFileFlushed, CopyFileAtFlushed) and, once the last of
// them has ended, to its Flush. The base class holds only the root's path,
// which is what a double needs. Closed when destroyed.
class WriteBack {
 public:
  explicit WriteBack(std::string root) : root_(std::move(root)) {}
  virtual ~WriteBack() = default;
  WriteBack(const WriteBack&) = delete;
  WriteBack& operator=(const WriteBack&) = delete;

  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens a search over the entries of `folder` (with or without a trailing
  // separator; an empty path means the root folder). Returns nullptr and
  // sets `error` when the folder cannot be opened.
  virtual std::unique_ptr<DirectorySearch> OpenSearch(const std::string& folder, int& error) = 0;

  // What is at `path`, following links; one call to the OS in a backend, as
  // the update pass asks it for every file on each side.
  virtual Look Info(const std::string& path) = 0;

  // Opens `path` as a folder for InfoAt. nullptr with `error` set when it is
  // no folder or cannot be opened. The default opens nothing: it checks the
  // path with Info and keeps the path, so that InfoAt goes through Info.
  virtual std::unique_ptr<Folder> OpenFolder(const std::string& path, int& error);
  // What is at `name` (one or more names below the folder) in a folder that
  // OpenFolder of this file system opened; the same answer as Info of the
  // joined path. The default asks Info of the joined path.
  virtual Look InfoAt(const Folder& folder, const std::string& name);

  // The verbs that reach the folders of a tree that is written to from the
  // tree's root, so that nobody who may write in the tree can send a write
  // outside it through a link. A link on the way that stays below the root
  // is followed; one that leads out of it is not (an absolute link counts
  // as leading out unless its text names a folder below the root's own
  // path); the root itself was opened as given, its links followed.

  // Opens `relative` (names below `root`, joined with kSeparator; empty:
  // `root` again) as a folder, `root` opened by OpenFolder or
  // OpenFolderBeneath of this file system. nullptr with `error` set when it
  // cannot: kOutsideCode for a link that leads out, else as OpenFolder. The
  // default opens the joined path by OpenFolder, following every link, so
  // that a double keeps working by path.
  virtual std::unique_ptr<Folder> OpenFolderBeneath(const Folder& root, const std::string& relative, int& error);
  // Creates the folder `name` (one name) in `parent`, a folder this file
  // system opened, as MakeFolder does, without resolving the parent's path
  // again; something already at `name` (a link too) is kExistsCode. The
  // default is MakeFolder of the joined path.
  virtual int MakeFolderAt(const Folder& parent, const std::string& name);

  // Whether `folder`, which this file system opened, lies on a disk or in
  // the memory of this machine, where a call costs no trip over a network:
  // false for a network share and for a FUSE file system (sshfs, a
  // mounted phone), whose daemon may wait on anything. Runs that write to
  // a share keep more copies going at once. A folder of unknown kind is
  // local. The default: local.
  virtual bool OnLocalDisk(const Folder& folder);

  // Creates one folder whose parent exists. 0 or an error code (kExistsCode
  // when something is there already).
  virtual int MakeFolder(const std::string& path) = 0;

  // Copies `source` to `destination`, replacing an existing destination
  // file. Returns 0 or an error code. On any failure the destination is left
  // exactly as it was and no stray file is left beside it. `progress` may be
  // empty; `cancel` may be null. The copy keeps the source's last-write time
  // and permission bits. A source that is not a regular file fails without
  // being opened in a way that could block.
  virtual int CopyFile(const std::string& source, const std::string& destination,
                       const CopyProgress& progress, const std::atomic<std::int32_t>* cancel) = 0;

  // CopyFile of `name` in `source_folder` to `name` in `dest_folder`, both
  // opened by OpenFolder of this file system; the same guarantees and the
  // same result as CopyFile of the joined paths. A backend copies relative to
  // the open folders (no path is resolved again from its root). The default
  // calls CopyFile of the joined paths, so a double that changes CopyFile
  // changes this too.
  virtual int CopyFileAt(const Folder& source_folder, const Folder& dest_folder, const std::string& name,
                         const CopyProgress& progress, const std::atomic<std::int32_t>* cancel);

  // CopyFileAt, or with `write_back` CopyFileAtFlushed, of a file whose
  // name is new in `dest_folder`: nothing was there when the caller looked,
  // or the folder is one the caller has just made. The same guarantees, but
  // the copy never replaces anything: a name that has appeared there
  // meanwhile stays as it is and the copy fails with kExistsCode. As
  // nothing is looked at first, the copy costs one look less on a network
  // share; its temporary file takes its final permission bits at once,
  // since only an update has an older copy whose readers it must not widen
  // (a backend may say more). The default looks at the name (found:
  // kExistsCode) and copies through CopyFileAt or CopyFileAtFlushed.
  virtual int CopyNewFileAt(const Folder& source_folder, const Folder& dest_folder, const std::string& name,
                            const CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                            WriteBack* write_back);

  // What CopyFile of `source` would meet on the source's side, found without
  // writing anything: the copy's own first steps on its source (the look,
  // the open that cannot block, the same test on what was opened), then the
  // source is closed again. 0 when the copy could read it, else the code the
  // copy would fail with (a folder, a device or a pipe is refused unopened as
  // the copy refuses it; a broken link is not found). For a dry run.
  // The default looks with Info: a folder is kIsFolderCode, what is not
  // found or cannot be looked at is the look's error, anything else 0.
  virtual int CheckReadable(const std::string& source);
  // CheckReadable of `name` in `folder`, opened by OpenFolder of this file
  // system; the same answer as CheckReadable of the joined path. The default
  // calls CheckReadable of the joined path, so a double that changes
  // CheckReadable changes this too.
  virtual int CheckReadableAt(const Folder& folder, const std::string& name);

  // Durable copies. A copy's data reaches the device some time after the
  // copy has returned, when the system writes its cache back: a power cut or
  // a drive pulled before then leaves the new names with no data under them.
  // A run that must not end before its data is on the device opens a
  // WriteBack on its destination root, copies through the flushed verbs and
  // then calls Flush.

  // A WriteBack for the destination tree at `root`. nullptr with `error` set
  // when the root cannot be opened. The default opens nothing and returns
  // one that holds the root's path alone (a double's disk has no cache to
  // write back).
  virtual std::unique_ptr<WriteBack> OpenWriteBack(const std::string& root, int& error);
  // CopyFile and CopyFileAt for a run with `write_back`: the same guarantees
  // and the same result, and the copy's data is handed to the device as soon
  // as it is written, before the copy is put in place. POSIX starts the
  // write-back of the copy (sync_file_range, which does not wait), so that
  // the disk writes while the next files are copied, and notes the copy's
  // file system for Flush; Windows flushes the copy (FlushFileBuffers). The
  // defaults make a plain copy through CopyFile and CopyFileAt (a
  // FileSystemWrapper hands all four copies to one member, ForwardCopy).
  virtual int CopyFileFlushed(const std::string& source, const std::string& destination,
                              const CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                              WriteBack& write_back);
  virtual int CopyFileAtFlushed(const Folder& source_folder, const Folder& dest_folder, const std::string& name,
                                const CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                                WriteBack& write_back);
  // Waits until the data of every flushed copy made with `write_back` is on
  // its device: on POSIX one syncfs for the root's file system and one for
  // each other file system a copy landed on; on Windows nothing is left to
  // do. 0 or the error of the first that failed (EIO: the device lost
  // data). Called once, after the last copy. The default waits for nothing.
  virtual int Flush(WriteBack& write_back);

  // The whole file at `path` as bytes, read to its end: a pipe or a device
  // too (a list of patterns may come from "<(...)" or /dev/stdin), so this
  // may wait for a writer. nullopt, with `error` set, when it cannot be read
  // (IsNotFound(error) when there is no such file; a folder of that name is
  // an error of another kind). The settings file is read elsewhere
  // (settings_disk.h), by a read that never waits.
  virtual std::optional<std::string> ReadWholeFile(const std::string& path, int& error) = 0;

  // Helpers written once over the verbs above.

  // Whether the path is a folder; nullopt when nothing is found there (or
  // the look failed).
  std::optional<bool> IsDirectoryAt(const std::string& path);
  // The last-write time of a path, following links; nullopt when nothing is
  // found there.
  std::optional<FileTime> LastWriteTime(const std::string& path);
  // True only when the path exists and is a folder.
  bool FolderExists(const std::string& path);
  // True only when the path exists and is not a folder.
  bool FileExists(const std::string& path);
  // Creates `path` and every missing parent, outermost first. When a parent
  // cannot be created, the folders below it are not attempted. An empty path
  // (the root, once a trailing separator is dropped) counts as existing, and
  // so does a folder that someone else made meanwhile. 0 when the folder
  // exists afterwards, else the error of the folder that could not be made
  // (kNotFolderCode when a file stands in its place).
  int MakeFolders(const std::string& path);
};

// The real disk of this platform. One process-wide instance.
FileSystem& Default();

// `path` in this platform's own spelling: on Windows every '/' (which users
// type, and which the calls take) turned into kSeparator, so that the paths
// a walk builds below a root given either way read with one separator; on
// POSIX `path` unchanged. For the roots a user gives, before anything is
// joined to them.
std::string NativePath(std::string path);

// `path` with one trailing separator, added when it has none.
std::string WithTrailingSeparator(std::string path);
// Everything up to and including the last separator; empty when there is none.
std::string_view ParentPart(std::string_view path);
// The folder that `path` lies in, with its separator: ParentPart of `path`
// without its trailing separators ("/media/stick/" for "/media/stick/Photos/").
// Empty for a single name, which lies in the current folder, and for the root.
std::string_view ContainingFolder(std::string_view path);
// Whether `path` holds a separator anywhere.
bool HasSeparator(std::string_view path);

// Whether an error code of this layer says that the path does not exist
// (ENOENT; ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND on Windows).
bool IsNotFound(int error);

// Whether a failure with `error` on a destination's side is one of the
// destination as a whole, so that every copy into it would fail alike and a
// run stops trying: no space left, a quota reached, a read-only file system,
// a device or a share that is gone (ENOSPC, EDQUOT, EROFS, EIO, ENODEV,
// ENOTCONN, ESTALE; on Windows ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL,
// ERROR_WRITE_PROTECT, ERROR_NOT_READY, ERROR_DEV_NOT_EXIST).
bool IsDestinationWide(int error);
// Of those, whether only a write gives it (no space, a quota, a read-only
// file system): a copy that fails with it failed on its destination's side.
// A device or a share that is gone fails the reads of a source too, so a
// copy's code alone does not tell the side of those.
bool IsWriteFailure(int error);

// The system's message for an error code of this layer ("Permission
// denied"), in UTF-8 and without a line end.
std::string ErrorMessage(int error);

}  // namespace replivo::fs
