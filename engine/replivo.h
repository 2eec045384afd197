// TReplivo, the update engine (unit KOLReplivo): brings a destination folder
// tree up to date from a source tree, in one direction. It copies each source
// file that the destination lacks or holds in an older version (last-write
// times compared at two-second resolution), creates folders as it goes,
// never deletes and never copies back.
//
// One engine serves one run: construction takes the inventory of both trees
// (engine/inventory.h: the source tree listed in name order, its folders
// listed on several threads, the destination tree counted on threads of its
// own meanwhile), the owner binds the events and sets NameWidth, then calls
// Run once.
//
// Threads: construction, Run and destruction run on the owner's thread, and
// every event they fire fires there. Stop may be called from any thread at
// any time after construction; it fires OnEnd on the calling thread. The
// constructor lists the source's folders and counts the destination on
// threads of its own, and Run has files looked at and copied by worker
// threads of its own, ahead of the one it reports (pass_plan.h), so the
// file system is called from several threads at once, as its contract
// allows; the from/to texts are made there too, each thread measuring with a
// context of its own from the host. The events still come in walk order, on
// the thread of Run.
//
// The walk never enters a folder that already stands on its own path (a
// link to an ancestor), and leaves the destination root out of the source
// walk when it lies inside the source tree, so that a backup kept inside its
// source is not copied into itself.
//
// Nothing is written outside the destination root: the pass opens the root
// once, as given, and reaches every destination folder from it through
// open folders (fs::FileSystem::OpenFolderBeneath, MakeFolderAt, CopyFileAt),
// never by path; a file whose folder is a link that leads out of the root,
// or lies below one, gets an error line with fs::kOutsideCode and the link
// is left alone.
//
// An empty destination path names no folder (it would stand for the root of
// the file system): such an engine makes nothing and lists nothing, so its
// run writes nothing. Its owner refuses the path before it gets here.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/event.h"
#include "engine/inventory.h"
#include "engine/path_list.h"
#include "platform/fs/file_system.h"
#include "platform/host/host.h"

namespace replivo {

struct PassFile;
class WrittenNames;

struct ReplivoOptions {
  // Leaves matching entries out of the source walk. `relative` is the path
  // below the source root with fs::kSeparator between names (no leading
  // separator); `is_folder` tells a folder. An excluded folder is not
  // opened at all. Asked from the walk's threads, never from two at once.
  // Empty: nothing is excluded.
  std::function<bool(std::string_view relative, bool is_folder)> exclude;
  // The pass decides every file as a run would but writes nothing: no
  // destination root, no folder, no file. Each file it would copy is checked
  // as the copy opens its source (fs::FileSystem::CheckReadable), so what a
  // run could not copy from is an error line in the same place.
  bool dry_run = false;
  // The pass makes what it copied durable before its end events: each copy
  // is handed to the device as soon as it is written, and after the last
  // file (after a stop too) the pass fires OnFlush and waits until the data
  // of its copies is on the disk (fs::FileSystem::Flush). A flush that fails
  // is an error line on the destination root. A pass that copied nothing,
  // and a dry run, flush nothing.
  bool flush = false;
};

class TReplivo {
 public:
  // Declared outside the class: GCC takes a nested struct with member
  // initialisers as a default argument of its own class's members only
  // once the class is complete.
  using Options = ReplivoOptions;

  // Makes sure the destination root exists (not in a dry run), then walks
  // the source tree and, once its root could be listed, counts the
  // destination tree beside it. Fires nothing. Both disk and host must
  // outlive the engine.
  TReplivo(std::string source_root, std::string dest_root, fs::FileSystem& file_system = fs::Default(),
           host::Host& host = host::Current(), Options options = {});
  // Fires OnError with an empty string when assigned.
  ~TReplivo();

  TReplivo(const TReplivo&) = delete;
  TReplivo& operator=(const TReplivo&) = delete;

  // OnStart, an error line for each of UnreadFolders, then the update pass
  // over SourceFiles; returns when it has ended.
  void Run();
  // Abandons the copy in progress, ends the pass at its next file, fires OnEnd.
  void Stop();

  const PathList& SourceFiles() const { return source_files_; }
  // The number of files in the destination tree (0 when the source root
  // could not be listed, which leaves the destination unwalked).
  std::size_t DestFileCount() const { return dest_file_count_; }
  // The source folders whose listing failed, in walk order, with the error
  // code; the root as given, the others without a trailing separator. A
  // walk ended by a stop records nothing past it.
  const std::vector<std::pair<std::string, int>>& UnreadFolders() const { return unread_folders_; }
  const std::string& SourceRoot() const { return source_root_; }
  const std::string& DestRoot() const { return dest_root_; }

  std::atomic<std::int32_t> CancelCopy{0};
  std::atomic<bool> Stopped{false};

  Event<std::int32_t> OnCopyProgress;  // per cent of the file being copied
  Event<std::int32_t> OnProgress;      // per cent of the files started
  Event<> OnStart;
  Event<> OnEnd;
  // Fired on the pass's thread as the flush begins (Options::flush), after
  // the last file's events and before the end events.
  Event<> OnFlush;
  Event<const std::string&> OnError;      // one error line per unread folder and per failed copy
  Event<const std::string&> OnFileNames;  // "From - ...\r\nTo - ..."
  // Fired on the pass's thread at the file's turn, after its progress and from/to events: for every file whose copy
  // succeeded, and in a dry run for every file that would be copied. `replaced` is true when a destination file was
  // there before (an update), `size` the source's size in bytes (-1 when unknown).
  Event<const std::string& /*source*/, bool /*replaced*/, std::int64_t /*size*/> OnCopied;

  // The width of OnFileNames' text. Where the host measures (pixels, a
  // window's label), each line fits it: its "From - " or "To - " and the path
  // shortened to what is left. Without a measurer (characters) each path is
  // shortened to it on its own.
  std::int32_t NameWidth = 0;
  // Threads that look at and copy the files of the pass; 0: as many as the
  // machine has, at most 8. With 1 the pass handles every file in turn.
  std::int32_t PassThreads = 0;

 private:
  // The inventory: the source walk here, the destination count beside it.
  void TakeInventory(const Options& options);
  void UpdatePass();
  // What one thread of the pass keeps between files.
  struct PassThread {
    // The folder of the last file looked at on one side, held open so that
    // the files after it in that folder are looked at relative to it.
    struct LookFolder {
      std::string path;  // with its separator; meaningful once tried
      bool tried = false;
      std::unique_ptr<fs::Folder> open;  // null: it could not be opened (`error` says why)
      int error = 0;
    };
    LookFolder source, destination;
    std::string name;
  };
  // What is at `path`, looked at relative to its folder through `folder`.
  fs::Look LookInFolder(const std::string& path, PassThread::LookFolder& folder, std::string& name);
  // The same for a destination path, whose folder is opened below the
  // destination root (OpenFolderBeneath): never by path.
  fs::Look LookInDestination(const std::string& path, PassThread& thread);
  // Everything the pass does for one file but fire its events: looks at both
  // sides, makes the destination folder, decides, copies (update_pass.cpp).
  void HandleFile(PassFile& file, PassThread& thread, const fs::CopyProgress& progress,
                  WrittenNames& written);
  // Makes the folder of `destination`, each missing folder in the one above
  // it, and opens it as thread.destination; 0, or the error of the folder
  // that could not be made.
  int MakeFolderOf(const std::string& destination, PassThread& thread);
  // The relay behind every copy's progress routine.
  void CopyProgress(std::int64_t total, std::int64_t copied);
  void ReportError(int code, const std::string& source);

  fs::FileSystem& fs_;
  host::Host& host_;
  fs::CopyProgress progress_binding_;
  PathList source_files_;
  std::size_t dest_file_count_ = 0;
  std::vector<std::pair<std::string, int>> unread_folders_;
  Options options_;
  std::string source_root_;
  std::string dest_root_;
  // The destination root, opened once at the start of the pass, and the
  // length of the destination prefix of the pass's paths: every folder the
  // pass writes in is reached from it.
  std::unique_ptr<fs::Folder> dest_folder_;
  int dest_folder_error_ = 0;
  std::size_t dest_prefix_size_ = 0;
  // During a pass that flushes: the write-back its copies go through (null
  // when the root could not be opened for it), and whether any copy of the
  // pass succeeded.
  fs::WriteBack* write_back_ = nullptr;
  std::atomic<bool> copied_any_{false};
};

}  // namespace replivo
