// TReplivo, the update engine (unit KOLReplivo): brings a destination folder
// tree up to date from a source tree, in one direction. It copies each source
// file that the destination lacks or holds in an older version (last-write
// times compared at two-second resolution), creates folders as it goes,
// never deletes and never copies back.
//
// One engine serves one run: construction takes the inventory of both trees,
// the owner binds the events and sets NameWidth, then calls Run once.
//
// Threads: construction, Run and destruction run on the owner's thread, and
// every event they fire fires there. Stop may be called from any thread at
// any time after construction; it fires OnEnd on the calling thread. Run
// has small files copied by two worker threads of its own, a few files
// ahead of the one it reports (copy_ahead.h), so the file system is called
// from several threads at once, as its contract allows.
//
// The walk never enters a folder that already stands on its own path (a
// link to an ancestor), and leaves the destination root out of the source
// walk when it lies inside the source tree, so that a backup kept inside its
// source is not copied into itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/event.h"
#include "engine/path_list.h"
#include "platform/fs/file_system.h"
#include "platform/host/host.h"

namespace replivo {

class TReplivo {
 public:
  struct Options {
    // Leaves matching entries out of the source walk. `relative` is the path
    // below the source root with fs::kSeparator between names (no leading
    // separator); `is_folder` tells a folder. An excluded folder is not
    // opened at all. Empty: nothing is excluded.
    std::function<bool(std::string_view relative, bool is_folder)> exclude;
    // The pass decides every file as a run would but writes nothing: no
    // destination root, no folder, no file.
    bool dry_run = false;
  };

  // Makes sure the destination root exists (not in a dry run), then scans
  // the source tree and, only when that walk could be opened, the
  // destination tree. Fires nothing. Both disk and host must outlive the
  // engine.
  // (Two constructors rather than a defaulted Options argument: a nested
  // class with member initializers cannot be a default argument inside its
  // enclosing class.)
  TReplivo(std::string source_root, std::string dest_root,
           fs::FileSystem& file_system = fs::Default(), host::Host& host = host::Current());
  TReplivo(std::string source_root, std::string dest_root, fs::FileSystem& file_system, host::Host& host,
           Options options);
  // Fires OnError with an empty string when assigned.
  ~TReplivo();

  TReplivo(const TReplivo&) = delete;
  TReplivo& operator=(const TReplivo&) = delete;

  // OnStart, then the update pass over SourceFiles; returns when it has ended.
  void Run();
  // Abandons the copy in progress, ends the pass at its next file, fires OnEnd.
  void Stop();

  const PathList& SourceFiles() const { return source_files_; }
  const PathList& DestFiles() const { return dest_files_; }
  const std::string& SourceRoot() const { return source_root_; }
  const std::string& DestRoot() const { return dest_root_; }
  // Every source folder (the root included) whose listing failed, with its
  // error code, in walk order. A walk ended by a stop records nothing more.
  const std::vector<std::pair<std::string, int>>& UnreadFolders() const { return unread_folders_; }

  std::atomic<std::int32_t> CancelCopy{0};
  std::atomic<bool> Stopped{false};

  Event<std::int32_t> OnCopyProgress;  // per cent of the file being copied
  Event<std::int32_t> OnProgress;      // per cent of the files started
  Event<> OnStart;
  Event<> OnEnd;
  Event<const std::string&> OnError;      // one error line per failed copy
  Event<const std::string&> OnFileNames;  // "From - ...\r\nTo - ..."
  // Fired on the pass's thread at the file's turn, after its progress and
  // from/to events: for every file whose copy succeeded, and in a dry run
  // for every file that would be copied. `replaced` is true when a
  // destination file was there before (an update), `size` the source's size
  // in bytes (-1 when unknown).
  Event<const std::string& /*source*/, bool /*replaced*/, std::int64_t /*size*/> OnCopied;

  std::int32_t NameWidth = 0;  // width for each shortened path in OnFileNames

 private:
  // Walks `folder` and every folder below it into `list`; false when the
  // folder's search could not be opened or found no entry at all.
  bool Scan(const std::string& folder, PathList& list);
  // One folder of a walk. `prefix` is the folder with its trailing
  // separator; it is extended for each sub-folder and restored afterwards.
  bool ScanFolder(std::string& prefix, PathList& list, bool is_root);
  void UpdatePass();
  // What the pass does for one file before its copy.
  struct Plan {
    bool copy = false;      // the file is to be copied
    bool ahead = false;     // and it is small enough to be copied ahead
    bool replaced = false;  // a destination file is there already
    bool blocked = false;   // a folder stands where the copy would go
    std::int64_t size = -1;
  };
  // Looks at the destination (and makes its folder when the destination is
  // missing) and applies the newer-than test; `folder` is scratch space.
  Plan Decide(const std::string& source, const std::string& destination, std::string& folder);
  // The relay behind every copy's progress routine.
  void CopyProgress(std::int64_t total, std::int64_t copied);
  void ReportError(int code, const std::string& source);

  fs::FileSystem& fs_;
  host::Host& host_;
  const Options options_;
  // Set while the source tree is walked: the length of its root's prefix,
  // for the relative paths the exclude filter is given.
  bool walking_source_ = false;
  std::size_t source_prefix_size_ = 0;
  std::string relative_;
  // A listing refused with ECANCELED: the disk is being shut, the walk ends.
  bool walk_cancelled_ = false;
  std::vector<std::pair<std::string, int>> unread_folders_;
  fs::CopyProgress progress_binding_;
  // Folders the walk stands in, root first.
  std::vector<fs::FolderId> walk_path_;
  // The folder the source walk leaves out: the destination root.
  std::optional<fs::FolderId> excluded_folder_;
  PathList source_files_;
  PathList dest_files_;
  std::string source_root_;
  std::string dest_root_;
};

}  // namespace replivo
